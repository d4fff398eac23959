// SPDX-License-Identifier: MIT
#include "MarketRisk.h"

#include <cmath>

#include "CouponSchedule.h"
#include "NumberText.h"

namespace parvion {

namespace {

// Computes durations and convexity from a bond's remaining payments at one yield. The overloads
// feed each other: the first plans the payments, the second builds a YieldPricer, and the third
// does the arithmetic at that pricer's yield. A single payment is solved in closed form; several
// are summed with the pricer's discount factors. Either way a yield that leaves no positive growth
// factor is refused, with the bound it must exceed.
Refusal NoDurationAt(long double yieldPercent, long double lowest) {
  return Refusal{Input::Quote,
                 "a market rate of " + FormatDisplay(yieldPercent) +
                     " gives no duration: the rate must be above " + FormatDisplay(lowest),
                 "no_duration"};
}

}  // namespace

Result<RiskFigures> MarketRiskAt(const MarketBond& bond, long double yieldPercent) {
  const Result<PaymentPlan> found = PlanPayments(bond);
  if (!found.Value) return found.Refused;
  return MarketRiskAt(bond, *found.Value, yieldPercent);
}

Result<RiskFigures> MarketRiskAt(const MarketBond& bond, const PaymentPlan& plan, long double yieldPercent) {
  return MarketRiskAt(bond, plan, YieldPricer(bond, plan, yieldPercent));
}

Result<RiskFigures> MarketRiskAt(const MarketBond& bond, const PaymentPlan& plan,
                                 const YieldPricer& atTheRate) {
  const long double yieldPercent = atTheRate.YieldPercent();
  const long double perYear = static_cast<long double>(PeriodsPerYear(bond.Terms));
  const long double ratePerPeriod = yieldPercent / 100 / perYear;
  if (plan.Payments == 1) {
    // The price is at simple interest, P = F / (1 + r t): its own slope and curvature, so that the
    // price moves as the duration says it does.
    const long double years = plan.FirstTime / perYear;
    const long double growth = 1 + ratePerPeriod * plan.FirstTime;
    // Growth reaches 0 at this bound: with 2 periods a year and FirstTime 0.5 it is -400, where 1
    // - 2 × 0.5 = 0.
    if (!(growth > 0)) return NoDurationAt(yieldPercent, -100 * perYear / plan.FirstTime);
    return RiskFigures{.Duration = years,
                       .ModifiedDuration = years / growth,
                       .Convexity = 2 * years * years / (growth * growth)};
  }
  if (!(yieldPercent > -100 * perYear)) return NoDurationAt(yieldPercent, -100 * perYear);
  const long double growth = 1 + ratePerPeriod;
  const CashFlowSums sums = SumCashFlows(plan, atTheRate.Discounts());
  // The sums count time in periods, so one division by perYear gives years, and convexity needs
  // two.
  const long double duration = sums.ByTime / sums.Value / perYear;
  const long double convexity = sums.ByTimeSquared / sums.Value / (perYear * perYear) / (growth * growth);
  return RiskFigures{.Duration = duration, .ModifiedDuration = duration / growth, .Convexity = convexity};
}

}  // namespace parvion
