/*
 * Takes over a terminal device on POSIX. It keeps the descriptor, the saved and raw settings and a
 * wake pipe in the one global terminalState that the signal handlers also use. openDevice fills
 * that state in a fixed order, sets active, installs the handlers and writes the enter sequences;
 * close undoes this and sets every descriptor back to -1. read waits on both the terminal and the
 * wake pipe, so a byte from a handler ends the wait and sets resized or redraw.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/posix/posix_internal.h"
#include "platform/posix/retry_interrupted.h"
#include "platform/posix/terminal_state_posix.h"
#include "platform/terminal.h"
#include "platform/terminal_sequences.h"

namespace lumo::platform {

posix::TerminalState posix::terminalState;

namespace {

using posix::terminalState;

// What one read takes from the terminal: far more than a burst of keys.
constexpr std::size_t kReadSize = 4096;

Failure openFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return Failure::FileNotFound;
    case EACCES:
    case EPERM: return Failure::AccessDenied;
    case EMFILE:
    case ENFILE:
    case ENOMEM: return Failure::SystemResources;
    default: return Failure::Unexpected;
  }
}

// Both ends are non-blocking, so a handler's write cannot stall and drainWakes stops once the pipe
// is empty.
bool makeWakePipe() {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  for (int end : ends) {
    (void)::fcntl(end, F_SETFD, FD_CLOEXEC);
    (void)::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  terminalState.wake_read = ends[0];
  terminalState.wake_write = ends[1];
  return true;
}

void closeAll() {
  // Setting each descriptor to -1 is what lets the busy check in openDevice pass again after a
  // close.
  for (int* fd : {&terminalState.fd, &terminalState.wake_read, &terminalState.wake_write}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// Reads what the handlers left in the wake pipe.
void drainWakes(TerminalInput& input) {
  std::array<char, 64> reasons{};
  ssize_t got = 0;
  // Bytes other than 'w' and 'c' are ignored, and several bytes of one kind set the flag just
  // once.
  while ((got = ::read(terminalState.wake_read, reasons.data(), reasons.size())) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      if (reasons[static_cast<std::size_t>(i)] == 'w') input.resized = true;
      if (reasons[static_cast<std::size_t>(i)] == 'c') input.redraw = true;
    }
  }
}

}  // namespace

termios posix::rawSettings(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

Result<Terminal> Terminal::open() { return openDevice("/dev/tty"); }

Result<Terminal> Terminal::openDevice(const std::string& path) {
  // The check is on the shared global descriptor, not on any Terminal object, so a moved-from
  // object does not count.
  if (terminalState.fd >= 0) return Failure::DeviceBusy;
  const int fd =
      posix::retryInterrupted([&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return openFailure(errno);
  terminalState.fd = fd;
  // tcgetattr fails on a device that is not a terminal, such as /dev/null, which is why this case
  // becomes InvalidArgument.
  if (::tcgetattr(fd, &terminalState.saved) != 0) {
    closeAll();
    return Failure::InvalidArgument;  // not a terminal
  }
  if (!makeWakePipe()) {
    closeAll();
    return Failure::SystemResources;
  }
  terminalState.raw = posix::rawSettings(terminalState.saved);
  // TCSAFLUSH also discards any input typed before the switch to raw mode.
  if (::tcsetattr(fd, TCSAFLUSH, &terminalState.raw) != 0) {
    closeAll();
    return Failure::Unexpected;
  }
  // active goes to 1 only once the raw settings are in place, so no handler can restore settings
  // that were never changed.
  terminalState.active = 1;
  posix::installTerminalHandlers();
  Terminal terminal(true);
  if (Status entered = terminal.write(std::string(sequences::kEnterScreen) +
                                      std::string(sequences::kEnterInput));
      !entered) {
    return entered.failure();  // `terminal` gives everything back
  }
  return terminal;
}

void Terminal::close() {
  if (!open_) return;
  // giveTerminalBack does nothing while active is 0, so it must run before active is cleared.
  // open_ is cleared first, so a second close returns at once.
  open_ = false;
  posix::giveTerminalBack();
  terminalState.active = 0;
  posix::removeTerminalHandlers();
  closeAll();
}

Status Terminal::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = posix::retryInterrupted(
        [&] { return ::write(terminalState.fd, bytes.data(), bytes.size()); });
    if (written < 0) return posix::writeFailure(errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<TerminalSize> Terminal::size() const {
  winsize window{};
  if (::ioctl(terminalState.fd, TIOCGWINSZ, &window) != 0) return Failure::Unexpected;
  return TerminalSize{window.ws_col, window.ws_row};
}

Result<TerminalInput> Terminal::read(int timeout_milliseconds) {
  TerminalInput input;
  std::array<pollfd, 2> waits{pollfd{terminalState.fd, POLLIN, 0},
                              pollfd{terminalState.wake_read, POLLIN, 0}};
  // A signal cuts the wait short: what it reported is in the wake pipe.
  const int ready = ::poll(waits.data(), waits.size(), timeout_milliseconds);
  // An EINTR from a signal is treated like a timeout, and the wake pipe is still drained.
  if (ready < 0 && errno != EINTR) return Failure::Unexpected;
  drainWakes(input);
  if (ready <= 0) return input;
  // POLLHUP and POLLERR also lead to a read, so a hung-up terminal shows up in the read's result
  // instead of being missed.
  if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    input.bytes.resize(kReadSize);
    const ssize_t got = posix::retryInterrupted(
        [&] { return ::read(terminalState.fd, input.bytes.data(), input.bytes.size()); });
    // A read of 0, or EIO as a hung-up terminal gives, becomes EndOfStream.
    if (got == 0 || (got < 0 && errno == EIO)) return Failure::EndOfStream;
    if (got < 0) return Failure::InputOutput;
    input.bytes.resize(static_cast<std::size_t>(got));
  }
  return input;
}

void Terminal::suspend() {
  // Does nothing unless the SIGTSTP handler was installed. Raising the signal runs that handler,
  // which gives the terminal back before the process stops.
  if (open_ && posix::canSuspend()) ::raise(SIGTSTP);
}

}  // namespace lumo::platform
