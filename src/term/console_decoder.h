#pragma once

#include <cstdint>
#include <vector>

#include "core/console_record.h"
#include "term/input_event.h"

namespace lumo::term {

/// Turns Windows console input records into the events the VT decoder
/// gives for the same keys and mouse actions. Keeps what spans records: the
/// first half of a surrogate pair and the mouse buttons held.
class ConsoleDecoder {
 public:
  void feed(const ConsoleRecord& record, std::vector<InputEvent>& out);

 private:
  void key(const ConsoleRecord& record, std::vector<InputEvent>& out);
  void mouse(const ConsoleRecord& record, std::vector<InputEvent>& out);

  char16_t high_surrogate_ = 0;
  std::uint32_t buttons_ = 0;
};

}  // namespace lumo::term
