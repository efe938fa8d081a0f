/*
 * Formats the whole-input size line and a view window's size line as text. sizeFooterText writes
 * the exact byte count and, from 1024 bytes on, the size divided down by 1024 into binary units,
 * rounded to two decimals by roundHalfUpTwoDecimals working on the shortest decimal text.
 * windowFooterText builds the window's byte range and borrows the tail of sizeFooterText's line
 * for the total. writeSizeFooter sends the whole-input line to an OutputBuffer.
 */
#include "render/size_footer.h"

#include <array>
#include <charconv>
#include <string_view>

#include "render/number_text.h"

namespace lumo {
namespace {

// Indexed by how many times the size was divided by 1024; entry 0 is never reached, since units
// are only added from 1024 bytes on.
constexpr std::array<std::string_view, 9> kUnits = {"",    "KiB", "MiB", "GiB", "TiB",
                                                    "PiB", "EiB", "ZiB", "YiB"};

// Rounds the decimal digits of a plain fixed-point number ("999.9951171875")
// half up to two decimals. Working on the shortest round-trip text, not the
// binary value, is what makes 1.125 round to 1.13.
std::string roundHalfUpTwoDecimals(std::string_view shortest) {
  std::size_t point = shortest.find('.');
  std::string integer(shortest.substr(0, point));
  std::string fraction =
      point == std::string_view::npos ? "" : std::string(shortest.substr(point + 1));
  fraction.resize(3, '0');
  // Only the third decimal decides: "1.125" gives the fraction "125", which rounds up to "1.13".
  const bool roundUp = fraction[2] >= '5';
  fraction.resize(2);
  std::string digits = integer + fraction;
  if (roundUp) {
    std::size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
        continue;
      }
      ++digits[i];
      break;
    }
    // A carry through every digit, as "999.995" giving "99999" and then "00000", needs a new
    // leading 1, giving "1000.00".
    if (i == 0 && digits[0] == '0') digits.insert(digits.begin(), '1');
  }
  // The last two digits are always the decimals, whether or not a leading 1 was added.
  return digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
}

}  // namespace

std::string sizeFooterText(std::uint64_t size) {
  std::array<char, 32> number{};
  char* end = std::to_chars(number.data(), number.data() + number.size(), size).ptr;
  std::string text = "File size: ";
  text.append(number.data(), end);
  text.append(" bytes");
  if (size >= 1024) {
    // Multiplying by 1/1024, a power of two, divides exactly: 1536 becomes 1.5 in unit 1, whose
    // shortest text "1.5" rounds to "1.50 KiB".
    double value = static_cast<double>(size);
    std::size_t unit = 0;
    while (value >= 1024.0) {
      value *= 1.0 / 1024.0;
      ++unit;
    }
    std::array<char, 64> shortest{};
    char* shortestEnd = std::to_chars(shortest.data(), shortest.data() + shortest.size(), value,
                                      std::chars_format::fixed)
                            .ptr;
    text.append(" (");
    text.append(roundHalfUpTwoDecimals(std::string_view(shortest.data(), shortestEnd)));
    text.append(" ");
    text.append(kUnits[unit]);
    text.append(")");
  }
  text.append("\n");
  return text;
}

std::string windowFooterText(std::uint64_t start, std::uint64_t shown,
                             std::optional<std::uint64_t> total, bool uppercase) {
  auto hex = [uppercase](std::uint64_t value) { return hexText(value, uppercase); };
  std::string text;
  // An empty window has no last byte, so start + shown - 1 is only computed when shown is above 0.
  if (shown == 0) {
    text = "No bytes at " + hex(start);
  } else {
    std::array<char, 24> count{};
    char* end = std::to_chars(count.data(), count.data() + count.size(), shown).ptr;
    // For example, start 0x1a and shown 6 give "Bytes 0x1a-0x1f (6 bytes)".
    text = "Bytes " + hex(start) + "-" + hex(start + shown - 1) + " (" +
           std::string(count.data(), end) + " bytes)";
  }
  if (total) {
    constexpr std::string_view kLead = "File size: ";
    // The total reuses the whole-input line past its "File size: " lead, line feed included, so
    // only the branch without a total adds one.
    const std::string whole = sizeFooterText(*total);
    text += " of ";
    text.append(whole, kLead.size(), std::string::npos);
  } else {
    text += "\n";
  }
  return text;
}

Status writeSizeFooter(std::uint64_t size, OutputBuffer& out) {
  return out.append(sizeFooterText(size));
}

}  // namespace lumo
