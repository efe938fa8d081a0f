#include "platform/terminal.h"

// What every platform's terminal shares: it is given back when it goes, and
// a move hands the duty of giving it back to the new owner.
namespace lumo::platform {

Terminal::~Terminal() { close(); }

Terminal::Terminal(Terminal&& other) noexcept : open_(other.open_) { other.open_ = false; }

Terminal& Terminal::operator=(Terminal&& other) noexcept {
  if (this != &other) {
    close();
    open_ = other.open_;
    other.open_ = false;
  }
  return *this;
}

}  // namespace lumo::platform
