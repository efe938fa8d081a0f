// The terminal taken over and given back, on a pseudo-terminal: raw mode,
// the sequences written, the settings restored exactly on close, on the
// signals that end the process and around a stop.
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal.h"
#include "platform/terminal_sequences.h"

namespace lumo::platform {
namespace {

// What openDevice writes on success and what giving the terminal back writes, each in that order;
// the tests compare the master side's output with them.
const std::string kEnter =
    std::string(sequences::kEnterScreen) + std::string(sequences::kEnterInput);
const std::string kLeave =
    std::string(sequences::kLeaveInput) + std::string(sequences::kLeaveScreen);

// Generous: only a broken test waits this long.
constexpr int kPatienceMilliseconds = 20000;

// A pseudo-terminal pair; the test holds the terminal side open too, to
// read its settings.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    // On any failure terminal_ stays -1, so ready() reports false and each test stops at its
    // ASSERT.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    name_ = ::ptsname(master_);
    terminal_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (terminal_ >= 0) ::close(terminal_);
    if (master_ >= 0) ::close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ready() const { return terminal_ >= 0; }
  const std::string& name() const { return name_; }
  int master() const { return master_; }

  // Read through the test's own descriptor on the terminal side, so it sees whatever settings the
  // code under test has applied.
  termios settings() const {
    termios now{};
    ::tcgetattr(terminal_, &now);
    return now;
  }

  /// What the program wrote, once `count` bytes have come.
  std::string output(std::size_t count) const {
    std::string got;
    // Asks for no more than is still missing, so bytes meant for a later check stay in the
    // pseudo-terminal. A poll that times out or a failed read returns what came so far.
    while (got.size() < count) {
      pollfd wait{master_, POLLIN, 0};
      if (::poll(&wait, 1, kPatienceMilliseconds) <= 0) break;
      char buffer[256];
      const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
  std::string name_;
};

// Compares the flags, the control characters and both speeds, field by field, instead of comparing
// the whole struct.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

TEST(Terminal, RawModeIsTakenAndGivenBackExactly) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ready());
  const termios before = pty.settings();
  ASSERT_TRUE((before.c_lflag & ECHO) != 0 && (before.c_lflag & ICANON) != 0);

  Result<Terminal> terminal = Terminal::openDevice(pty.name());
  ASSERT_TRUE(terminal.ok());
  const termios raw = pty.settings();
  EXPECT_EQ(raw.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0U);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | ISTRIP | INLCR | IGNCR | BRKINT), 0U);
  EXPECT_EQ(raw.c_oflag & OPOST, 0U);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(pty.output(kEnter.size()), kEnter);

  terminal->close();
  EXPECT_TRUE(sameSettings(pty.settings(), before));
  EXPECT_EQ(pty.output(kLeave.size()), kLeave);
}

TEST(Terminal, OpenFailuresAreToldApart) {
  EXPECT_EQ(Terminal::openDevice("/nonexistent/tty").failure(), Failure::FileNotFound);
  // /dev/null opens but is not a terminal, so tcgetattr fails.
  EXPECT_EQ(Terminal::openDevice("/dev/null").failure(), Failure::InvalidArgument);
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ready());
  Result<Terminal> first = Terminal::openDevice(pty.name());
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(Terminal::openDevice(pty.name()).failure(), Failure::DeviceBusy);
  // The move hands over open_, and closing the moved-to object clears the global state, so the
  // next open succeeds.
  Terminal moved = std::move(*first);
  moved.close();
  Result<Terminal> again = Terminal::openDevice(pty.name());
  EXPECT_TRUE(again.ok());
}

TEST(Terminal, ReadsBytesSizeAndResize) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ready());
  winsize window{};
  window.ws_col = 100;
  window.ws_row = 30;
  // Set on the master side before the open, so size() has known values to report.
  ASSERT_EQ(::ioctl(pty.master(), TIOCSWINSZ, &window), 0);
  Result<Terminal> terminal = Terminal::openDevice(pty.name());
  ASSERT_TRUE(terminal.ok());

  Result<TerminalSize> size = terminal->size();
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size->columns, 100);
  EXPECT_EQ(size->rows, 30);

  // A zero timeout with nothing pending gives an empty input, not a failure.
  Result<TerminalInput> nothing = terminal->read(0);
  ASSERT_TRUE(nothing.ok());
  EXPECT_TRUE(nothing->bytes.empty());
  EXPECT_FALSE(nothing->resized);

  // Raw: a CR and a Ctrl-C arrive as bytes, not as a newline or a signal.
  const std::string typed = "q\r\x03\x1b[1;5A";
  // Bytes written to the master arrive as terminal input and may come in more than one read, hence
  // the loop.
  ASSERT_EQ(::write(pty.master(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string got;
  while (got.size() < typed.size()) {
    Result<TerminalInput> input = terminal->read(kPatienceMilliseconds);
    ASSERT_TRUE(input.ok());
    ASSERT_FALSE(input->bytes.empty());
    got += input->bytes;
  }
  EXPECT_EQ(got, typed);

  ::raise(SIGWINCH);
  Result<TerminalInput> resized = terminal->read(kPatienceMilliseconds);
  ASSERT_TRUE(resized.ok());
  EXPECT_TRUE(resized->resized);
  EXPECT_FALSE(resized->redraw);
}

// In a child, so that the signal can end it: the settings and the screen
// are given back before the signal does what it does by default.
TEST(Terminal, SignalsThatEndTheProcessGiveTheTerminalBack) {
  // SIGSEGV and SIGABRT go through the crash handler, the others through the ending-signal
  // handler.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT}) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ready());
    const termios before = pty.settings();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // No core files from the crash signals. The signal is then reset to its default, because an
      // ignored signal, or a crash signal that already has a handler, would not get the terminal's
      // handler.
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::signal(signal, SIG_DFL);
      Result<Terminal> terminal = Terminal::openDevice(pty.name());
      if (!terminal.ok()) ::_exit(2);
      ::raise(signal);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << " status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(sameSettings(pty.settings(), before)) << "signal " << signal;
    // The handler writes the leave sequences before the signal ends the child, so they follow the
    // enter sequences.
    EXPECT_EQ(pty.output(kEnter.size() + kLeave.size()), kEnter + kLeave) << "signal " << signal;
  }
}

TEST(Terminal, SuspendGivesTheTerminalBackAndTakesItAgain) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ready());
  const termios before = pty.settings();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own whose parent is in another: not orphaned, so the
    // stop is not discarded.
    ::setpgid(0, 0);
    ::signal(SIGTSTP, SIG_DFL);
    ::signal(SIGCONT, SIG_DFL);
    Result<Terminal> terminal = Terminal::openDevice(pty.name());
    if (!terminal.ok()) ::_exit(2);
    terminal->suspend();
    Result<TerminalInput> input = terminal->read(kPatienceMilliseconds);
    const bool redraw = input.ok() && input->redraw;
    terminal->close();
    ::_exit(redraw ? 0 : 3);
  }
  int status = 0;
  // WUNTRACED makes waitpid return when the child stops, not only when it ends.
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  // While the child is stopped, the original settings are back and the leave sequences have
  // followed the enter ones.
  EXPECT_TRUE(sameSettings(pty.settings(), before));
  EXPECT_EQ(pty.output(kEnter.size() + kLeave.size()), kEnter + kLeave);

  ::kill(child, SIGCONT);
  // The SIGCONT sent just before makes the child's handler take the terminal again. That handler
  // writes the enter sequences and wakes the pending read with redraw.
  EXPECT_EQ(pty.output(kEnter.size()), kEnter);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An exit status of 0 means the child's read reported redraw; its close then writes the leave
  // sequences once more.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
  EXPECT_EQ(pty.output(kLeave.size()), kLeave);
}

}  // namespace
}  // namespace lumo::platform

#endif  // _WIN32
