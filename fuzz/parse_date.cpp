// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DateText.h"
#include "FuzzCheck.h"

using namespace parvion;

// The first byte chooses the current year (1900 to 2155: 125 is 2025); the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int currentYear = 1900 + data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  double serial = 0;
  try {
    serial = ParseDate(text, currentYear);
  } catch (const ConvertError& error) {
    FUZZ_CHECK(std::string_view(error.what()).substr(0, 1) == "'");
    return 0;
  }
  FUZZ_CHECK(serial == static_cast<double>(static_cast<long long>(serial)));
  // Inside the two-digit-year window the short form reads back to the same day.
  const std::string shortForm = FormatDate(serial);
  double windowStart = 0;
  double windowEnd = 0;
  try {
    windowStart = ParseDate("1/1/" + std::to_string(currentYear - 50), currentYear);
    windowEnd = ParseDate("12/31/" + std::to_string(currentYear + 49), currentYear);
  } catch (const ConvertError&) {
    return 0;
  }
  if (serial >= windowStart && serial <= windowEnd) FUZZ_CHECK(ParseDate(shortForm, currentYear) == serial);
  return 0;
}
