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

// Reads digits from `at`, adding them to `value`: where they end.
const char* AddDigits(const char* at, const char* end, std::uint64_t& value) {
  // Unsigned: beyond MaxDigits the value wraps, and the count refuses it.
  for (; at != end && static_cast<unsigned char>(*at - '0') < 10; ++at)
    value = value * 10 + static_cast<std::uint64_t>(*at - '0');
  return at;
}

}  // namespace

std::optional<long double> ReadPlainDecimal(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const bool negative = at != end && *at == '-';
  if (at != end && (*at == '-' || *at == '+')) ++at;
  std::uint64_t digits = 0;
  const char* const wholeStart = at;
  at = AddDigits(at, end, digits);
  std::size_t count = static_cast<std::size_t>(at - wholeStart);
  std::size_t fractionDigits = 0;
  if (at != end && *at == '.') {
    const char* const fractionStart = ++at;
    at = AddDigits(at, end, digits);
    fractionDigits = static_cast<std::size_t>(at - fractionStart);
    count += fractionDigits;
  }
  if (at != end || count == 0 || count > MaxDigits) return std::nullopt;
  // A whole number is exact as it is; a fraction is one division.
  long double value = static_cast<long double>(digits);
  if (fractionDigits > 0) value /= PowersOfTen[fractionDigits];
  return negative ? -value : value;
}

}  // namespace parvion
