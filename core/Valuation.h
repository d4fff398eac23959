// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "Bond.h"

namespace parvion {

// The calculator's estimate: time in actual days over a year of 365.25, whole periods discounted.
struct BondInputs {
  long double ParValue;           // dollars
  long double CouponRate;         // percent per year, 0..100
  std::int32_t PaymentFrequency;  // coupons per year; 0 or less: a zero-coupon bond
  double MaturityDate;            // day serial
  long double MarketRate;         // percent per year, 0..100
  double ValuationDate;           // day serial
};

// Prices the bond at the market rate: whole periods left discounted as an annuity plus par,
// accrued interest from the fraction of the current period that has run. Pure; never fails.
BondResults Value(const BondInputs& inputs);

}  // namespace parvion
