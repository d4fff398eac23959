// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "Bond.h"
#include "CashFlows.h"
#include "MarketPricing.h"
#include "Pricing.h"
#include "Result.h"

namespace parvion {

// A bond's payments cut short at each of its calls, from its own plan (PlanPayments'): its coupon
// dates up to the call date, then the call price with the coupon accrued since the coupon date
// before it. A call on a coupon date is the bond maturing there (the spreadsheet's PRICE and YIELD
// at the call price); a call between two ends an odd last period from the coupon date before it
// (ODDLPRICE and ODDLYIELD), and one in the bond's own odd last period ends that period.
class CallPlans {
 public:
  CallPlans(const MarketBond& bond, const PaymentPlan& plan);
  // Into `toCall`, the payments to the call; or why it is no call of the bond: a date not between
  // the valuation date and maturity or not after an odd first period's first coupon date, a price
  // not above 0. In place, as a file's every call is planned.
  std::optional<Refusal> Cut(const Call& call, PaymentPlan& toCall) const;

 private:
  const MarketBond& bond_;
  const PaymentPlan& plan_;
  std::chrono::year_month_day valued_;
  std::chrono::year_month_day firstPayment_;  // on the calendar, where the plan's payments start
};

struct ToWorst {
  std::vector<CallFigure> Calls;  // in date order
  WorstCase Worst;
};

// The bond's calls (`calls`, in any order) priced beside `toMaturity`, its pricing to maturity on
// `plan` from the quote given: from a price, the yield to each call, and the worst the lowest of
// them and the yield to maturity; from a rate, the clean price to each call at it with the pricer
// the bond was priced with (`atTheRate`, null for a price given), and the worst the lowest clean
// price. Of equal figures the earliest date is the worst.
Result<ToWorst> PriceToWorst(const MarketBond& bond, const std::vector<Call>& calls, const PaymentPlan& plan,
                             const Quote& given, const Pricing& toMaturity, const YieldPricer* atTheRate);

}  // namespace parvion
