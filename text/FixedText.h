// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace parvion {

// The most decimals the program prints: enough to show an extended real's every bit near 1.
constexpr int MaxFixedDigits = 30;

// Appends value in fixed notation with `digits` decimals (0..MaxFixedDigits), rounded half to
// even from the exact value; "." as the point whatever the locale; no minus sign on a zero.
void AppendFixed(std::string& out, long double value, int digits);
std::string FormatFixed(long double value, int digits);

// The same, without the zeros that end its decimals: 182.5 and 181 at 6 digits.
std::string FormatTrimmed(long double value, int digits);

// A fixed-point figure with its whole part in groups of three: 1027.36 as 1,027.36.
std::string GroupThousands(std::string figure);

}  // namespace parvion
