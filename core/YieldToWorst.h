// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "Bond.h"
#include "CashFlows.h"
#include "Pricing.h"
#include "Result.h"

namespace parvion {

// The payments of a bond repaid at a call: its own coupon dates up to the call date, then the call
// price with the coupon accrued since the coupon date before it. A call on a coupon date is the bond
// maturing there (the spreadsheet's PRICE and YIELD at the call price); a call between two ends an
// odd last period from the coupon date before it (ODDLPRICE and ODDLYIELD). Refuses what
// PlanPayments refuses, a call date not between the valuation date and maturity or not after an odd
// first period's first coupon date, and a call price not above 0.
Result<PaymentPlan> PlanPaymentsToCall(const MarketBond& bond, const Call& call);

struct ToWorst {
  std::vector<CallFigure> Calls;  // in date order
  WorstCase Worst;
};

// The bond's calls priced beside `toMaturity`, its pricing to maturity from the quote given: from a
// price, the yield to each call, and the worst the lowest of them and the yield to maturity; from a
// rate, the clean price to each call at it, and the worst the lowest clean price. Of equal figures
// the earliest date is the worst.
Result<ToWorst> PriceToWorst(const MarketBond& bond, const Quote& given, const Pricing& toMaturity);

}  // namespace parvion
