#pragma once

// The open terminal as the POSIX implementation keeps it: in one place the
// signal handlers can reach. Only files in this folder include it.

#include <signal.h>
#include <termios.h>

namespace lumo::platform::posix {

struct TerminalState {
  /// Set last when a terminal is taken and cleared first when it is given
  /// back; the handlers touch nothing while it is 0.
  volatile sig_atomic_t active = 0;
  int fd = -1;
  /// A pipe the handlers write one byte to, so that a wait for input
  /// wakes: 'w' for a new window size, 'c' for a return from a stop.
  int wake_read = -1;
  int wake_write = -1;
  termios saved{};
  termios raw{};
};
extern TerminalState terminalState;

/// The settings with input and output unprocessed: no echo, no line
/// editing, no signals from keys, no CR/NL translation, 8-bit bytes, reads
/// that return after one byte. What cfmakeraw does, spelt out because not
/// every system has it.
termios rawSettings(const termios& saved);

/// Async-signal-safe: puts the saved settings back and leaves the screen.
void giveTerminalBack();
/// Async-signal-safe: takes the terminal again after a stop.
void takeTerminalAgain();

/// Installs the handlers that give the terminal back on every signal that
/// ends or stops the process, and that report a new window size.
void installTerminalHandlers();
/// Puts back the handlers that were there before.
void removeTerminalHandlers();
/// Whether a stop can be asked for: SIGTSTP was not ignored at the start.
bool canSuspend();

}  // namespace lumo::platform::posix
