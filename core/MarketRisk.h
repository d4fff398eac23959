// SPDX-License-Identifier: MIT
#pragma once

#include "Bond.h"
#include "CashFlows.h"
#include "Result.h"

namespace parvion {

// Durations and convexity at a yield in percent per year, compounded f times a year, over every
// payment left. Refuses what PlanPayments refuses and a yield at or below -100 × f.
Result<RiskFigures> MarketRiskAt(const MarketBond& bond, long double yieldPercent);
Result<RiskFigures> MarketRiskAt(const MarketBond& bond, const PaymentPlan& plan, long double yieldPercent);

}  // namespace parvion
