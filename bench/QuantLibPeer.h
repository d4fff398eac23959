// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace parvion {

// Prices in dollars for the given par.
struct PeerPrices {
  double Clean;
  double Accrued;
  double Dirty;
};

// The market's standard method, as QuantLib does it: a fixed-rate bond (a zero-coupon bond for
// frequency 0) with unadjusted coupon dates running back from maturity, actual/actual ISMA,
// priced from the yield compounded at the coupon frequency (semi-annually for a zero-coupon
// bond, as the calculator counts it in half-years), at simple interest with one payment left.
PeerPrices PriceWithQuantLib(double par, double couponPercent, int frequency,
                             std::chrono::year_month_day maturity, double yieldPercent,
                             std::chrono::year_month_day settlement);

}  // namespace parvion
