// The console taken over for a full-screen program: escape sequences on
// output, input as console records (keys, mouse, window size).
#include <array>

#include "platform/terminal.h"
#include "platform/terminal_sequences.h"
#include "platform/win32/win32_internal.h"

namespace lumo::platform {
namespace {

// Spelt out because older SDKs lack the names.
constexpr DWORD kVirtualTerminalProcessing = 0x0004;
// Set in open together with escape processing, so that a line feed moves the cursor down without
// also returning it to the first column.
constexpr DWORD kDisableNewlineAutoReturn = 0x0008;

// What one read takes from the console: far more than a burst of keys.
constexpr DWORD kRecordsPerRead = 64;

// One record for the whole process, shared by open, close, the console control handler and the
// crash filter. An input handle other than INVALID_HANDLE_VALUE marks a Terminal as open, so a
// second open fails with DeviceBusy until close resets both handles.
struct ConsoleState {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  // The modes found by open, which giveConsoleBack restores.
  DWORD saved_input_mode = 0;
  DWORD saved_output_mode = 0;
  // Atomic because giveConsoleBack may run on the control handler's thread while the main thread
  // is closing.
  std::atomic<bool> active{false};
  // The filter that open replaced; onCrash passes exceptions on to it, and close puts it back.
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
};
ConsoleState consoleState;

// Makes a single write and ignores failure and short writes, unlike Terminal::write's loop, so it
// stays short enough for giveConsoleBack.
void writeRaw(std::string_view text) {
  DWORD written = 0;
  (void)::WriteFile(consoleState.output, text.data(), static_cast<DWORD>(text.size()), &written,
                    nullptr);
}

// Safe from the control handler's thread and a crash filter: two mode
// calls and a write, once.
void giveConsoleBack() {
  // exchange returns the earlier value, so only the first caller after open goes on. Later calls
  // from close, the handler or the filter return at once.
  if (!consoleState.active.exchange(false)) return;
  // Leaves the alternate screen before the saved output mode comes back, while escape processing
  // is still switched on.
  writeRaw(sequences::kLeaveScreen);
  (void)::SetConsoleMode(consoleState.input, consoleState.saved_input_mode);
  (void)::SetConsoleMode(consoleState.output, consoleState.saved_output_mode);
}

// Installed by open as the console control handler. It acts the same for every kind of event.
BOOL WINAPI onConsoleEvent(DWORD) {
  giveConsoleBack();
  return FALSE;  // the default handling goes on: the process ends
}

// Once the console is given back, the exception goes to the filter that was in place before open,
// or on to the next handler.
LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
  giveConsoleBack();
  if (consoleState.previous_filter != nullptr) return consoleState.previous_filter(exception);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Opens the console by its device name rather than through the standard handles, so a redirected
// standard stream does not matter.
HANDLE openConsole(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// Also resets each handle to INVALID_HANDLE_VALUE, which is what lets open succeed again later.
void closeHandles() {
  for (HANDLE* handle : {&consoleState.input, &consoleState.output}) {
    if (*handle != INVALID_HANDLE_VALUE) ::CloseHandle(*handle);
    *handle = INVALID_HANDLE_VALUE;
  }
}

// Mouse positions count from the buffer's top; the screen starts at the
// window's.
ConsoleRecord recordOf(const INPUT_RECORD& in, const SMALL_RECT& window) {
  ConsoleRecord out;
  if (in.EventType == KEY_EVENT) {
    const KEY_EVENT_RECORD& key = in.Event.KeyEvent;
    out.kind = ConsoleRecord::Kind::Key;
    out.key_down = key.bKeyDown != FALSE;
    out.repeat_count = key.wRepeatCount;
    out.virtual_key_code = key.wVirtualKeyCode;
    out.unicode_char = static_cast<char16_t>(key.uChar.UnicodeChar);
    out.control_key_state = key.dwControlKeyState;
  } else if (in.EventType == MOUSE_EVENT) {
    const MOUSE_EVENT_RECORD& mouse = in.Event.MouseEvent;
    out.kind = ConsoleRecord::Kind::Mouse;
    // For example, a click on buffer row 130 while the window's top is at 100 gives row 30.
    out.column = static_cast<std::int16_t>(mouse.dwMousePosition.X - window.Left);
    out.row = static_cast<std::int16_t>(mouse.dwMousePosition.Y - window.Top);
    out.button_state = mouse.dwButtonState;
    out.event_flags = mouse.dwEventFlags;
    out.control_key_state = mouse.dwControlKeyState;
  } else {
    // Only WINDOW_BUFFER_SIZE_EVENT gets here from read, which drops every other type. The record
    // carries no size; size() gives the window's.
    out.kind = ConsoleRecord::Kind::Resize;
  }
  return out;
}

}  // namespace

Result<Terminal> Terminal::open() {
  // Only one Terminal at a time, since the console state is process-wide.
  if (consoleState.input != INVALID_HANDLE_VALUE) return Failure::DeviceBusy;
  consoleState.input = openConsole(L"CONIN$");
  consoleState.output = openConsole(L"CONOUT$");
  if (consoleState.input == INVALID_HANDLE_VALUE || consoleState.output == INVALID_HANDLE_VALUE) {
    closeHandles();
    return Failure::FileNotFound;
  }
  // Both modes are saved before anything is changed, so giveConsoleBack can restore them. A handle
  // that is not a console fails here.
  if (!::GetConsoleMode(consoleState.input, &consoleState.saved_input_mode) ||
      !::GetConsoleMode(consoleState.output, &consoleState.saved_output_mode)) {
    closeHandles();
    return Failure::InvalidArgument;
  }
  // No line editing, echo or Ctrl-C processing; window and mouse records;
  // the extended flag switches off Quick Edit, which would take the mouse.
  const DWORD inputMode = ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS;
  // Output keeps the flags it had and gains escape processing, whereas the input mode is replaced
  // as a whole.
  const DWORD outputMode = consoleState.saved_output_mode | ENABLE_PROCESSED_OUTPUT |
                           kVirtualTerminalProcessing | kDisableNewlineAutoReturn;
  if (!::SetConsoleMode(consoleState.output, outputMode)) {
    closeHandles();
    return Failure::Unexpected;  // a console without escape sequences
  }
  (void)::SetConsoleMode(consoleState.input, inputMode);
  // active is set before the handler and the filter are installed, so either one, if it fires at
  // once, restores the modes.
  consoleState.active.store(true);
  (void)::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  consoleState.previous_filter = ::SetUnhandledExceptionFilter(onCrash);
  Terminal terminal(true);
  // The alternate screen is entered only once the restore path is in place.
  if (Status entered = terminal.write(sequences::kEnterScreen); !entered) return entered.failure();
  return terminal;
}

// This platform cannot open a named device, so the call always fails with InvalidArgument.
Result<Terminal> Terminal::openDevice(const std::string&) { return Failure::InvalidArgument; }

void Terminal::close() {
  // Returns at once when already closed, so close may be called more than once.
  if (!open_) return;
  open_ = false;
  // The console is restored before the handler and the filter are removed.
  giveConsoleBack();
  (void)::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  (void)::SetUnhandledExceptionFilter(consoleState.previous_filter);
  closeHandles();
}

// Loops until every byte is taken, because WriteFile may report fewer bytes written than it was
// given.
Status Terminal::write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(consoleState.output, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr)) {
      return win32::writeFailure(::GetLastError());
    }
    bytes.remove_prefix(written);
  }
  return {};
}

Result<TerminalSize> Terminal::size() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(consoleState.output, &info)) return Failure::Unexpected;
  // The window's size, not the buffer's: Left 0 and Right 119 give 120 columns.
  return TerminalSize{static_cast<std::uint16_t>(info.srWindow.Right - info.srWindow.Left + 1),
                      static_cast<std::uint16_t>(info.srWindow.Bottom - info.srWindow.Top + 1)};
}

// The cast turns -1 into INFINITE, a wait without limit. A timeout returns empty input rather than
// a failure.
Result<TerminalInput> Terminal::read(int timeout_milliseconds) {
  TerminalInput input;
  const DWORD wait =
      ::WaitForSingleObject(consoleState.input, static_cast<DWORD>(timeout_milliseconds));
  if (wait == WAIT_TIMEOUT) return input;
  if (wait != WAIT_OBJECT_0) return Failure::Unexpected;
  std::array<INPUT_RECORD, kRecordsPerRead> records{};
  DWORD count = 0;
  if (!::ReadConsoleInputW(consoleState.input, records.data(), kRecordsPerRead, &count)) {
    return Failure::InputOutput;
  }
  // The window is read once for the whole batch. If the call fails, info stays zeroed and mouse
  // positions stay buffer-relative.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  (void)::GetConsoleScreenBufferInfo(consoleState.output, &info);
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType != KEY_EVENT && record.EventType != MOUSE_EVENT &&
        record.EventType != WINDOW_BUFFER_SIZE_EVENT) {
      continue;  // focus and menu records
    }
    input.records.push_back(recordOf(record, info.srWindow));
  }
  return input;
}

// Does nothing on this platform.
void Terminal::suspend() {}

}  // namespace lumo::platform
