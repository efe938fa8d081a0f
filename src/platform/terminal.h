#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/console_record.h"
#include "core/failure.h"

namespace lumo::platform {

struct TerminalSize {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
};

/// What one wait for input brought; all empty when the time ran out.
struct TerminalInput {
  /// POSIX: the bytes the terminal sent, escape sequences and all.
  std::string bytes;
  /// Windows: the console's input records.
  std::vector<ConsoleRecord> records;
  /// POSIX: the window may have a new size (Windows says so in a record).
  bool resized = false;
  /// The screen was given back after a suspension: draw all of it.
  bool redraw = false;
};

/// The controlling terminal, taken over for a full-screen program: raw
/// input, the alternate screen, the cursor hidden, mouse reports and
/// bracketed paste on. Whatever way the process leaves (this object
/// destroyed, a signal that ends it or a crash signal where the system
/// allows), the terminal's settings and screen are given back as they
/// were. One terminal at a time.
class Terminal {
 public:
  /// The controlling terminal (/dev/tty; the console's CONIN$ and CONOUT$
  /// on Windows), so that standard input may be a pipe. FileNotFound when
  /// the process has none; DeviceBusy when a Terminal is already open.
  static Result<Terminal> open();
  /// The terminal device at `path`, such as a pseudo-terminal in a test.
  /// POSIX only: Windows fails with InvalidArgument.
  static Result<Terminal> openDevice(const std::string& path);

  Terminal() = default;
  ~Terminal();
  Terminal(Terminal&& other) noexcept;
  Terminal& operator=(Terminal&& other) noexcept;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  /// Writes all of `bytes` (a frame, in one write where the system allows).
  Status write(std::string_view bytes);

  /// The window's size in cells.
  Result<TerminalSize> size() const;

  /// Waits up to `timeout_milliseconds` (0: not at all) for input, a change
  /// of size or the return from a suspension. EndOfStream when the
  /// terminal has gone (hung up).
  Result<TerminalInput> read(int timeout_milliseconds);

  /// Gives the terminal back and stops the process, as Ctrl-Z does in a
  /// shell; when it is continued, takes the terminal again and the next
  /// read() says redraw. Nothing on Windows, or when the process was
  /// started with job control signals ignored.
  void suspend();

  /// Gives the terminal back now; the object is closed afterwards.
  void close();

 private:
  explicit Terminal(bool open) : open_(open) {}
  bool open_ = false;
};

}  // namespace lumo::platform
