// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "NumberText.h"

using namespace parvion;

// Feeds arbitrary bytes to ParseInteger and checks that an accepted value survives FormatInteger
// and a second parse.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const IntegerParse parsed = ParseInteger(text);
  // Zero means accepted, so an error's position may reach size + 1: 4 for three bytes.
  FUZZ_CHECK(parsed.ErrorPos >= 0 && static_cast<std::size_t>(parsed.ErrorPos) <= size + 1);
  if (parsed.ErrorPos != 0) return 0;
  const IntegerParse back = ParseInteger(FormatInteger(parsed.Value));
  FUZZ_CHECK(back.ErrorPos == 0 && back.Value == parsed.Value);
  return 0;
}
