// SPDX-License-Identifier: MIT
#pragma once

#include "Bond.h"
#include "CashFlows.h"
#include "MarketPricing.h"
#include "Result.h"

namespace parvion {

// Durations and convexity at a yield in percent per year, compounded f times a year, over every
// payment left: the modified duration and the convexity are the dirty price's first and second
// derivatives by the yield, over the price, so with one payment left, priced at simple interest,
// they are that price's (where the spreadsheet's MDURATION divides by 1 + y / f all the same).
// Refuses what PlanPayments refuses and a yield at which the price has no discount factor.
Result<RiskFigures> MarketRiskAt(const MarketBond& bond, long double yieldPercent);
Result<RiskFigures> MarketRiskAt(const MarketBond& bond, const PaymentPlan& plan, long double yieldPercent);
// The same at the pricer's yield, over the plan it was made with: its discount factors serve both.
Result<RiskFigures> MarketRiskAt(const MarketBond& bond, const PaymentPlan& plan,
                                 const YieldPricer& atTheRate);

}  // namespace parvion
