// What the terminal's signal handlers do. Async-signal-safe throughout:
// poll, write, tcsetattr, sigaction, raise and sigprocmask only.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string_view>

#include "platform/posix/retry_interrupted.h"
#include "platform/posix/terminal_state_posix.h"
#include "platform/terminal_sequences.h"

namespace lumo::platform::posix {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::size_t kHandled =
    std::size(kEndingSignals) + std::size(kCrashSignals) + std::size(kOtherSignals);

// How long a handler waits for room on the terminal: one that no one reads
// must not keep a process that is ending alive.
constexpr int kWriteWaitMilliseconds = 250;

struct Previous {
  int signal = 0;
  struct sigaction action {};
  bool replaced = false;
};
Previous previousActions[kHandled];
bool suspendAllowed = false;

void writeBounded(std::string_view text) {
  while (!text.empty()) {
    pollfd out{terminalState.fd, POLLOUT, 0};
    if (retryInterrupted([&] { return ::poll(&out, 1, kWriteWaitMilliseconds); }) <= 0) return;
    const ssize_t written =
        retryInterrupted([&] { return ::write(terminalState.fd, text.data(), text.size()); });
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void wake(char reason) {
  const int saved = errno;
  if (terminalState.active != 0) (void)::write(terminalState.wake_write, &reason, 1);
  errno = saved;
}

void setAction(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

// Gives the terminal back, then lets the signal do what it would have
// done: the shell sees the process ended by it.
void onEndingSignal(int signal) {
  giveTerminalBack();
  setAction(signal, SIG_DFL, 0);
  ::raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// Installed to reset itself on entry, so the raise ends the process with
// the default action, a core dump included.
void onCrashSignal(int signal) {
  giveTerminalBack();
  ::raise(signal);
}

void onStop(int signal) {
  const int saved = errno;
  giveTerminalBack();
  setAction(signal, SIG_DFL, 0);
  ::raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Continued: SIGCONT's handler has taken the terminal again.
  setAction(signal, onStop, SA_RESTART);
  errno = saved;
}

void onContinue(int) {
  const int saved = errno;
  takeTerminalAgain();
  wake('c');
  errno = saved;
}

void onWindowChange(int) { wake('w'); }

void replace(std::size_t& slot, int signal, void (*handler)(int), int flags, bool onlyDefault) {
  Previous& previous = previousActions[slot++];
  previous.signal = signal;
  previous.replaced = false;
  if (::sigaction(signal, nullptr, &previous.action) != 0) return;
  // An ignored signal stays ignored (as under nohup); a crash handler that
  // is already there (a sanitizer's) is left to do its work.
  if (previous.action.sa_handler == SIG_IGN) return;
  if (onlyDefault && previous.action.sa_handler != SIG_DFL) return;
  setAction(signal, handler, flags);
  previous.replaced = true;
}

}  // namespace

void giveTerminalBack() {
  if (terminalState.active == 0) return;
  const int saved = errno;
  writeBounded(sequences::kLeaveInput);
  writeBounded(sequences::kLeaveScreen);
  (void)::tcsetattr(terminalState.fd, TCSANOW, &terminalState.saved);
  errno = saved;
}

void takeTerminalAgain() {
  if (terminalState.active == 0) return;
  const int saved = errno;
  (void)::tcsetattr(terminalState.fd, TCSANOW, &terminalState.raw);
  writeBounded(sequences::kEnterScreen);
  writeBounded(sequences::kEnterInput);
  errno = saved;
}

void installTerminalHandlers() {
  std::size_t slot = 0;
  for (int signal : kEndingSignals) replace(slot, signal, onEndingSignal, SA_RESTART, false);
  for (int signal : kCrashSignals) {
    replace(slot, signal, onCrashSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER), true);
  }
  replace(slot, SIGTSTP, onStop, SA_RESTART, false);
  suspendAllowed = previousActions[slot - 1].replaced;
  replace(slot, SIGCONT, onContinue, SA_RESTART, false);
  replace(slot, SIGWINCH, onWindowChange, SA_RESTART, false);
}

void removeTerminalHandlers() {
  for (Previous& previous : previousActions) {
    if (previous.replaced) ::sigaction(previous.signal, &previous.action, nullptr);
    previous.replaced = false;
  }
  suspendAllowed = false;
}

bool canSuspend() { return suspendAllowed; }

}  // namespace lumo::platform::posix
