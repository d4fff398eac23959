// SPDX-License-Identifier: MIT
#include "YieldToWorst.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "CouponSchedule.h"
#include "DateText.h"
#include "DayCount.h"
#include "MarketPricing.h"
#include "NumberText.h"

namespace parvion {

namespace {

// The dates in words only for a refusal: a file's every call passes here.
std::optional<Refusal> CallFault(const MarketBond& bond, const Call& call) {
  const BondTerms& terms = bond.Terms;
  const auto date = [&call] { return FormatFullDate(call.Date); };
  if (!(call.Date > bond.ValuationDate && call.Date < terms.MaturityDate)) {
    return Refusal{Input::Calls,
                   "the call date " + date() + " is not between the valuation date " +
                       FormatFullDate(bond.ValuationDate) + " and the maturity date " +
                       FormatFullDate(terms.MaturityDate),
                   "outside_life"};
  }
  if (terms.FirstCoupon && !(call.Date > *terms.FirstCoupon)) {
    return Refusal{Input::Calls,
                   "the call date " + date() + " is not after the first coupon date " +
                       FormatFullDate(*terms.FirstCoupon),
                   "not_after_first_coupon"};
  }
  if (!(call.Price > 0)) {
    return Refusal{Input::Calls,
                   "a call price of " + FormatDisplay(call.Price) + " on " + date() +
                       " repays nothing: it must be above 0",
                   "not_positive"};
  }
  if (!std::isfinite(call.Price))
    return Refusal{Input::Calls, "the call price on " + date() + " is too large", "too_large"};
  return std::nullopt;
}

// A refusal met pricing to a call, said of that call.
Refusal ToTheCall(const Call& call, const Refusal& refused) {
  return Refusal{Input::Calls, "to the call on " + FormatFullDate(call.Date) + ": " + refused.Reason,
                 refused.Code, refused.NoRateGives};
}

}  // namespace

CallPlans::CallPlans(const MarketBond& bond, const PaymentPlan& plan)
    : bond_(bond),
      plan_(plan),
      valued_(DateOf(bond.ValuationDate)),
      firstPayment_(DateOf(plan.Period.NextCoupon)) {}

std::optional<Refusal> CallPlans::Cut(const Call& call, PaymentPlan& toCall) const {
  if (auto fault = CallFault(bond_, call)) return fault;
  const BondTerms& terms = bond_.Terms;
  const int periodsPerYear = PeriodsPerYear(terms);
  const std::chrono::year_month_day called = DateOf(call.Date);
  toCall = plan_;
  toCall.Redemption = call.Price;
  // The payments end with an odd last period to the call after `paymentsBefore` of the bond's; the
  // accrued interest stays the bond's, counted in the same period.
  const auto endOdd = [&](const OddPeriod& odd, int paymentsBefore) {
    toCall.Payments = paymentsBefore + 1;
    if (paymentsBefore == 0) {
      toCall.FirstTime = odd.ToNext;
      toCall.FirstCoupon = plan_.Coupon * odd.Length;
    } else {
      toCall.LastCoupon = plan_.Coupon * odd.Length;
      toCall.LastGap = odd.Length;
    }
    return std::nullopt;
  };
  const CouponCalendar& calendar = plan_.Calendar;
  if (terms.LastCoupon && call.Date > *terms.LastCoupon) {
    // The bond's own odd last period, ended at the call.
    return endOdd(MeasureLastPeriod(calendar, called, valued_, bond_.Basis, periodsPerYear),
                  plan_.Payments - 1);
  }
  // The bond's coupon date on or before the call, and how many of its payments fall up to it: they
  // fall on the calendar from the next coupon date, or an odd first period's first coupon date.
  const auto [back, previous] =
      called == calendar.Anchor ? CouponCalendar::Coupon{0, called} : calendar.OnOrBefore(called);
  const int months = (Year(previous) - Year(firstPayment_)) * 12 + Month(previous) - Month(firstPayment_);
  const int through = previous >= firstPayment_ ? months / calendar.MonthsApart + 1 : 0;
  if (previous == called) {
    // On a coupon date: the bond maturing there.
    toCall.Payments = through;
    toCall.LastCoupon = plan_.Coupon;
    toCall.LastGap = 1;
    return std::nullopt;
  }
  // Between two coupon dates: an odd last period within one regular period, counted in its days.
  const long double length = PeriodDays(previous, calendar.Back(back - 1), bond_.Basis, periodsPerYear);
  return endOdd(OddPeriod{.Length = DaysBetween(previous, called, bond_.Basis) / length,
                          .ToNext = DaysBetween(std::max(previous, valued_), called, bond_.Basis) / length},
                through);
}

Result<ToWorst> PriceToWorst(const MarketBond& bond, const std::vector<Call>& given, const PaymentPlan& plan,
                             const Quote& quote, const Pricing& toMaturity, const YieldPricer* atTheRate) {
  const auto earlier = [](const Call& a, const Call& b) { return a.Date < b.Date; };
  std::vector<Call> sorted;
  if (!std::is_sorted(given.begin(), given.end(), earlier)) {
    sorted = given;
    std::stable_sort(sorted.begin(), sorted.end(), earlier);
  }
  const std::vector<Call>& calls = sorted.empty() ? given : sorted;
  const CallPlans plans(bond, plan);
  PaymentPlan toCall = plan;
  ToWorst result;
  result.Calls.reserve(calls.size());
  for (const Call& call : calls) {
    if (auto fault = plans.Cut(call, toCall)) return *std::move(fault);
    long double figure = 0;
    if (atTheRate) {
      Result<BondResults> priced = atTheRate->Price(toCall);
      if (!priced.Value) return ToTheCall(call, priced.Refused);
      figure = priced.Value->CleanPrice;
    } else {
      Result<long double> solved = MarketYield(bond, toCall, PriceKindOf(quote.Kind), quote.Value);
      if (!solved.Value) return ToTheCall(call, solved.Refused);
      figure = *solved.Value;
    }
    result.Calls.push_back(CallFigure{.Redeemed = call, .Figure = figure});
  }
  // The calls come before maturity: of equal figures the first found stays the worst.
  result.Worst = {.Figure = atTheRate ? toMaturity.Prices.CleanPrice : toMaturity.MarketRate,
                  .Date = bond.Terms.MaturityDate};
  for (auto call = result.Calls.rbegin(); call != result.Calls.rend(); ++call) {
    if (call->Figure <= result.Worst.Figure)
      result.Worst = {.Figure = call->Figure, .Date = call->Redeemed.Date};
  }
  return result;
}

}  // namespace parvion
