// SPDX-License-Identifier: MIT
#pragma once

#include "Bond.h"
#include "Result.h"
#include "Valuation.h"

namespace parvion {

// The largest distance, in percentage points, between the rate returned and the rate at which
// the price crosses the one asked for.
constexpr long double RateTolerance = 1e-10L;

// The market rate in 0..100 at which Value gives `price` as the clean or dirty price of the
// bond (whose own MarketRate is ignored). The price falls as the rate rises, or stays the same
// at every rate; bisection keeps the crossing between two rates and ends after a bounded number
// of halvings, whatever the input. A price no rate gives is refused as the quote's, NoRateGives.
Result<long double> SolveMarketRate(BondInputs bond, PriceKind kind, long double price);

}  // namespace parvion
