/*
 * Builds the RunError values that end a run: failed fills a catalogue message and its two values
 * and keeps the default status 1, notice reuses failed and sets status 0, and readFailure and
 * writeFailure map a Failure to its message.
 */
#include "app/run_error.h"

namespace lumo {

RunError failed(ErrorMessage message, std::string_view first, std::string_view second) {
  RunError error;
  error.message = message;
  error.first = first;
  error.second = second;
  return error;
}

RunError notice(ErrorMessage message, std::string_view first) {
  RunError error = failed(message, first);
  error.status = 0;
  return error;
}

RunError readFailure(Failure failure, std::string_view displayName) {
  // A read failure names the input; memory and directories have their own.
  switch (failure) {
    case Failure::OutOfMemory: return failed(ErrorMessage::OutOfMemory);
    case Failure::IsDir: return failed(ErrorMessage::IsDirectory, displayName);
    default: return failed(ErrorMessage::CannotRead, displayName);
  }
}

RunError writeFailure(Failure failure) {
  switch (failure) {
    case Failure::BrokenPipe: return failed(ErrorMessage::BrokenPipe);
    case Failure::OutOfMemory: return failed(ErrorMessage::OutOfMemory);
    // Any other write failure carries its failure name as the message's value.
    default: return failed(ErrorMessage::WriteFailed, failureName(failure));
  }
}

}  // namespace lumo
