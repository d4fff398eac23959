// SPDX-License-Identifier: MIT
#include "Valuation.h"

#include <cmath>
#include <limits>

#include "IntegralPower.h"

namespace parvion {

static_assert(std::numeric_limits<long double>::digits == 64, "extended real must be the x87 80-bit format");

namespace {

// Truncation toward zero into 32 bits, saturating where a plain cast would be undefined.
std::int32_t TruncateToInt32(long double periods) {
  if (std::isnan(periods)) return 0;
  if (periods >= 2147483647.0L) return std::numeric_limits<std::int32_t>::max();
  if (periods <= -2147483648.0L) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(periods);
}

}  // namespace

// The order of operations is fixed throughout: it decides results that sit exactly on a
// half-dollar boundary of the display rounding.
BondResults Value(const BondInputs& inputs) {
  const long double P = inputs.ParValue;
  const long double C = inputs.CouponRate;
  const std::int32_t f = inputs.PaymentFrequency;
  const long double M = inputs.MarketRate;

  const double days = inputs.MaturityDate - inputs.ValuationDate;
  const long double periods =
      f > 0 ? (static_cast<long double>(f) * days) / 365.25L : (static_cast<long double>(days) * 2) / 365.25L;
  const std::int32_t n = TruncateToInt32(periods);
  const long double elapsed = periods - n;

  long double r = 0;
  long double coupon = 0;
  if (f > 0) {
    const long double c = (C / f) / 100;
    r = (M / f) / 100;
    coupon = P * c;
  } else {
    r = (M / 100) / 2;
  }

  const long double accrued = coupon * (1 - elapsed);
  const long double V = M > 0 ? 1 / IntegralPower(1 + r, n) : 1;

  long double clean = 0;
  if (M > 0 && f > 0) {
    const long double q = coupon / r;
    const long double s = 1 - V;
    const long double t = q * s;
    const long double u = P * V;
    clean = t + u;
  } else if (f == 0) {
    clean = P * V;
  } else {
    clean = n * coupon + P;
  }
  return BondResults{clean, accrued, clean + accrued};
}

}  // namespace parvion
