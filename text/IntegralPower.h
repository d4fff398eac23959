// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace parvion {

// base^exponent by repeated squaring, in extended real: 1 for exponent 0, 1 / base^-exponent for a
// negative one. Inline, and in this order of operations: the valuation's results and the display's
// rounding depend on both.
inline long double IntegralPower(long double base, std::int32_t exponent) {
  if (exponent == 0) return 1;
  std::uint32_t k =
      exponent < 0 ? 0U - static_cast<std::uint32_t>(exponent) : static_cast<std::uint32_t>(exponent);
  long double result = 1;
  long double square = base;
  while (true) {
    const bool bit = (k & 1U) != 0;
    k >>= 1;
    if (bit) result *= square;
    if (k == 0) break;
    square *= square;
  }
  return exponent < 0 ? 1 / result : result;
}

}  // namespace parvion
