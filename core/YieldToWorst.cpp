// SPDX-License-Identifier: MIT
#include "YieldToWorst.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "CouponSchedule.h"
#include "DateText.h"
#include "MarketPricing.h"
#include "NumberText.h"

namespace parvion {

namespace {

std::optional<Refusal> CallFault(const MarketBond& bond, const Call& call) {
  const BondTerms& terms = bond.Terms;
  const std::string date = FormatFullDate(call.Date);
  if (!(call.Date > bond.ValuationDate && call.Date < terms.MaturityDate)) {
    return Refusal{Input::Calls, "the call date " + date + " is not between the valuation date " +
                                     FormatFullDate(bond.ValuationDate) + " and the maturity date " +
                                     FormatFullDate(terms.MaturityDate)};
  }
  if (terms.FirstCoupon && !(call.Date > *terms.FirstCoupon)) {
    return Refusal{Input::Calls, "the call date " + date + " is not after the first coupon date " +
                                     FormatFullDate(*terms.FirstCoupon)};
  }
  if (!(call.Price > 0)) {
    return Refusal{Input::Calls, "a call price of " + FormatDisplay(call.Price) + " on " + date +
                                     " repays nothing: it must be above 0"};
  }
  if (!std::isfinite(call.Price)) return Refusal{Input::Calls, "the call price on " + date + " is too large"};
  return std::nullopt;
}

// A refusal met pricing to a call, said of that call.
Refusal ToTheCall(const Call& call, Refusal refused) {
  return Refusal{Input::Calls, "to the call on " + FormatFullDate(call.Date) + ": " + refused.Reason,
                 refused.NoRateGives};
}

}  // namespace

Result<PaymentPlan> PlanPaymentsToCall(const MarketBond& bond, const Call& call) {
  const BondTerms& terms = bond.Terms;
  if (auto fault = ScheduleFault(bond)) return *std::move(fault);
  if (auto fault = CallFault(bond, call)) return *std::move(fault);
  MarketBond toCall{.Terms = {.ParValue = terms.ParValue,
                              .CouponRate = terms.CouponRate,
                              .Frequency = terms.Frequency,
                              .MaturityDate = call.Date,
                              .Redemption = call.Price,
                              .IssueDate = terms.IssueDate,
                              .FirstCoupon = terms.FirstCoupon,
                              .LastCoupon = terms.LastCoupon},
                    .Basis = bond.Basis,
                    .ValuationDate = bond.ValuationDate};
  CouponCalendar calendar =
      CouponCalendar::From(DateOf(terms.LastCoupon.value_or(terms.MaturityDate)), PeriodsPerYear(terms));
  if (terms.LastCoupon && call.Date >= *terms.LastCoupon) {
    // In the bond's odd last period, which then ends at the call; or on its last coupon date.
    if (call.Date == *terms.LastCoupon) toCall.Terms.LastCoupon.reset();
  } else {
    // The bond's own calendar, anchored at its coupon date on or before the call.
    calendar = calendar.MovedBack(calendar.PeriodsBackTo(DateOf(call.Date)));
    const double previous = SerialOf(std::chrono::sys_days{calendar.Anchor});
    toCall.Terms.LastCoupon = previous == call.Date ? std::nullopt : std::optional(previous);
  }
  return PlanPaymentsOn(toCall, calendar);
}

Result<ToWorst> PriceToWorst(const MarketBond& bond, const Quote& given, const Pricing& toMaturity) {
  std::vector<Call> calls = bond.Terms.Calls;
  std::stable_sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.Date < b.Date; });
  const bool fromPrice = given.Kind != QuoteKind::MarketRate;
  ToWorst result;
  result.Calls.reserve(calls.size());
  for (const Call& call : calls) {
    const Result<PaymentPlan> plan = PlanPaymentsToCall(bond, call);
    if (!plan.Value) return plan.Refused;
    long double figure = 0;
    if (fromPrice) {
      Result<long double> solved = MarketYield(bond, *plan.Value, PriceKindOf(given.Kind), given.Value);
      if (!solved.Value) return ToTheCall(call, std::move(solved.Refused));
      figure = *solved.Value;
    } else {
      Result<BondResults> priced = MarketPrice(bond, *plan.Value, toMaturity.MarketRate);
      if (!priced.Value) return ToTheCall(call, std::move(priced.Refused));
      figure = priced.Value->CleanPrice;
    }
    result.Calls.push_back(CallFigure{.Redeemed = call, .Figure = figure});
  }
  // The calls come before maturity: of equal figures the first found stays the worst.
  result.Worst = {.Figure = fromPrice ? toMaturity.MarketRate : toMaturity.Prices.CleanPrice,
                  .Date = bond.Terms.MaturityDate};
  for (auto call = result.Calls.rbegin(); call != result.Calls.rend(); ++call) {
    if (call->Figure <= result.Worst.Figure)
      result.Worst = {.Figure = call->Figure, .Date = call->Redeemed.Date};
  }
  return result;
}

}  // namespace parvion
