// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace parvion {

// ErrorPos 0: the whole text was accepted; otherwise the 1-based position where parsing stopped
// (one past the end when the text ended too early). On error Value still holds what was read.
struct RealParse {
  long double Value;
  int ErrorPos;
};
struct IntegerParse {
  std::int32_t Value;
  int ErrorPos;
};

// The largest magnitude a number may have: the largest double cut to the 15 significant digits that
// the display and the file keep, so that every accepted number shows as text that reads back.
inline constexpr long double LargestReal = 1.79769313486231e308L;

// Accepts no magnitude above LargestReal; what a rejected text yields stays within it as well.
RealParse ParseReal(std::string_view text);
IntegerParse ParseInteger(std::string_view text);

// The double nearest to an extended real; infinity beyond the double range.
double ToNearestDouble(long double value);

// Rounds to a multiple of 10^digit (digit in -37..37), halves to even.
double RoundToDigits(double value, int digit);

// 15 significant digits, fixed notation for decimal exponents -3..15, scientific otherwise.
std::string FormatDisplay(long double value);
std::string FormatInteger(std::int32_t value);
// Always 23 characters: sign or space, d.dddddddddddddd, E, exponent sign, four exponent digits.
std::string FormatFileReal(long double value);

}  // namespace parvion
