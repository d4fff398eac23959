// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "NumberText.h"

using namespace parvion;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RealParse parsed = ParseReal(text);
  FUZZ_CHECK(parsed.ErrorPos >= 0 && static_cast<std::size_t>(parsed.ErrorPos) <= size + 1);
  // Whatever a text yields, the window can show it as a number.
  FUZZ_CHECK(std::fabs(parsed.Value) <= LargestReal);
  if (parsed.ErrorPos != 0) return 0;
  // The window's rounded displays read back.
  for (const int digit : {0, -3}) {
    FUZZ_CHECK(ParseReal(FormatDisplay(RoundToDigits(ToNearestDouble(parsed.Value), digit))).ErrorPos == 0);
  }
  // Both renderings read back to the same 15 digits.
  const std::string file = FormatFileReal(parsed.Value);
  FUZZ_CHECK(file.size() == 23);
  const RealParse fromFile = ParseReal(file);
  FUZZ_CHECK(fromFile.ErrorPos == 0);
  FUZZ_CHECK(FormatFileReal(fromFile.Value) == file);
  const RealParse fromDisplay = ParseReal(FormatDisplay(parsed.Value));
  FUZZ_CHECK(fromDisplay.ErrorPos == 0);
  FUZZ_CHECK(FormatFileReal(fromDisplay.Value) == file);
  return 0;
}
