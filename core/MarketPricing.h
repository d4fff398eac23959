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

// A bond's payments priced at one yield, and the plans cut from them at its calls (which keep the
// first payment's time, or are one payment) with the discount factors they share.
class YieldPricer {
 public:
  YieldPricer(const MarketBond& bond, const PaymentPlan& plan, long double yieldPercent);
  // The prices of the plan given or of one cut from it, as MarketPrice gives them.
  Result<BondResults> Price(const PaymentPlan& plan) const;
  long double YieldPercent() const { return yieldPercent_; }
  // The discount factors of the plan it was made with, which has more than one payment.
  Discounting Discounts() const {
    return {.LogGrowth = logGrowth_, .PerPeriod = perPeriod_, .First = first_};
  }

 private:
  long double DirtyPer100(const PaymentPlan& plan) const;

  const MarketBond& bond_;
  long double yieldPercent_;
  long double ratePerPeriod_;
  long double firstTime_;
  long double logGrowth_ = 0;       // ln(1 + r)
  long double perPeriod_ = 1;       // 1 / (1 + r)
  long double perPeriodLess1_ = 0;  // 1 / (1 + r) - 1
  long double first_ = 1;           // the first payment's discount factor
};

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
