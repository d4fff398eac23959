// SPDX-License-Identifier: MIT
#include "MarketRisk.h"

#include <cmath>

#include "CouponSchedule.h"
#include "NumberText.h"

namespace parvion {

Result<RiskFigures> MarketRiskAt(const MarketBond& bond, long double yieldPercent) {
  const Result<PaymentPlan> found = PlanPayments(bond);
  if (!found.Value) return found.Refused;
  return MarketRiskAt(bond, *found.Value, yieldPercent);
}

Result<RiskFigures> MarketRiskAt(const MarketBond& bond, const PaymentPlan& plan, long double yieldPercent) {
  const long double perYear = static_cast<long double>(PeriodsPerYear(bond.Terms));
  if (!(yieldPercent > -100 * perYear)) {
    return Refusal{Input::Quote, "a market rate of " + FormatDisplay(yieldPercent) +
                                     " gives no duration: the rate must be above " +
                                     FormatDisplay(-100 * perYear)};
  }
  const long double growth = 1 + yieldPercent / 100 / perYear;
  const CashFlowSums sums = SumCashFlows(plan, std::log(growth));
  const long double duration = sums.ByTime / sums.Value / perYear;
  const long double convexity = sums.ByTimeSquared / sums.Value / (perYear * perYear) / (growth * growth);
  return RiskFigures{.Duration = duration, .ModifiedDuration = duration / growth, .Convexity = convexity};
}

}  // namespace parvion
