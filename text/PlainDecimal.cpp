// SPDX-License-Identifier: MIT
#include "PlainDecimal.h"

#include <array>
#include <cstdint>
#include <limits>

namespace parvion {

namespace {

// The digits are an integer below 10^19 < 2^64 and 10^k for k <= 19 is 2^k times 5^k < 2^64: both
// are exact in the 64-bit significand, so one division rounds once, to the nearest long double,
// as a correctly rounding reader does.
static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended real expected");
constexpr int MaxDigits = 19;

constexpr std::array<long double, MaxDigits + 1> PowersOfTen = [] {
  std::array<long double, MaxDigits + 1> powers{};
  long double power = 1;
  for (long double& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

}  // namespace

std::optional<long double> ReadPlainDecimal(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  std::uint64_t digits = 0;
  int digitCount = 0;
  int fractionDigits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++digitCount > MaxDigits) return std::nullopt;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      fractionDigits += point ? 1 : 0;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digitCount == 0) return std::nullopt;
  const long double value =
      static_cast<long double>(digits) / PowersOfTen[static_cast<std::size_t>(fractionDigits)];
  return negative ? -value : value;
}

}  // namespace parvion
