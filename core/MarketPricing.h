// SPDX-License-Identifier: MIT
#pragma once

#include "Bond.h"
#include "CashFlows.h"
#include "Result.h"

namespace parvion {

// The market's prices and yields over a bond's payments (CashFlows.h).

// Prices at a yield in percent per year, compounded f times a year (simple interest when one
// payment is left). Refuses what PlanPayments refuses, and a yield at or below the one that makes
// the discount factor infinite.
Result<BondResults> MarketPrice(const MarketBond& bond, long double yieldPercent);
Result<BondResults> MarketPrice(const MarketBond& bond, const PaymentPlan& plan, long double yieldPercent);

// The largest distance, in percentage points, between the yield returned and the yield at which
// the bond has the price asked for.
constexpr long double YieldTolerance = 1e-10L;

// The yield in percent per year at which the bond's clean or dirty price is `price`: in closed
// form with one coupon left, otherwise by safeguarded Newton steps, a bounded number of them.
// Every dirty price above 0 has one; a price the yield cannot change is refused, NoRateGives.
Result<long double> MarketYield(const MarketBond& bond, PriceKind kind, long double price);
Result<long double> MarketYield(const MarketBond& bond, const PaymentPlan& plan, PriceKind kind,
                                long double price);

}  // namespace parvion
