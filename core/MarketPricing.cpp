// SPDX-License-Identifier: MIT
#include "MarketPricing.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "CouponSchedule.h"
#include "IntegralPower.h"
#include "NumberText.h"

namespace parvion {

namespace {

// Why a yield in percent gives the bond no price, or nothing when it gives one: the discount
// factor must stay finite and positive. With one payment left it is 1 / (1 + t × r) for the
// periods t to it, which every rate gives when the payment is due at once (t = 0).
std::optional<Refusal> NoPriceAt(const PaymentPlan& plan, int periodsPerYear, long double yieldPercent) {
  const long double perYear = 100.0L * static_cast<long double>(periodsPerYear);
  const long double toNext = plan.FirstTime;
  const long double lowest = plan.Payments > 1 ? -perYear
                             : toNext > 0      ? -perYear / toNext
                                               : -std::numeric_limits<long double>::infinity();
  if (yieldPercent > lowest) return std::nullopt;
  return Refusal{Input::Quote,
                 "a market rate of " + FormatDisplay(yieldPercent) +
                     " gives no price: the rate must be above " + FormatDisplay(lowest),
                 "no_price"};
}

// The yield with more than one coupon left, by Newton's method on the logarithm of the price
// against x = ln(1 + r). The logarithm of a sum of exponentials is convex, so from the second
// step on Newton's steps approach the root from one side; a bracket of the root catches any
// step that leaves it, and a cap bounds the steps whatever the input.
std::optional<long double> SolveByNewton(const PaymentPlan& plan, int periodsPerYear,
                                         long double dirtyPer100) {
  const long double percentPerLog = 100.0L * static_cast<long double>(periodsPerYear);
  const auto yieldOf = [&](long double x) { return percentPerLog * std::expm1(x); };
  const long double target = std::log(dirtyPer100);
  // The usual first guess: the coupon and the pull to par, over the average of price and par.
  const long double periods = LastTime(plan);
  const long double guess =
      (plan.Coupon + (plan.Redemption - dirtyPer100) / periods) / ((plan.Redemption + dirtyPer100) / 2);
  long double x = std::log1p(std::fmax(guess, -0.5L));
  long double below = -std::numeric_limits<long double>::infinity();  // the price is higher there
  long double above = std::numeric_limits<long double>::infinity();   // the price is lower there
  long double widen = 1;
  for (int step = 0; step < 200; ++step) {
    const CashFlowSums sums = SumCashFlows(plan, x);
    const long double gap = std::log(sums.Value) - target;
    if (gap == 0) return yieldOf(x);
    if (gap > 0) {
      below = x;
    } else {
      above = x;
    }
    long double next = x + gap * sums.Value / sums.ByTime;
    if (!(next > below && next < above)) {
      if (std::isfinite(below) && std::isfinite(above)) {
        next = below + (above - below) / 2;
      } else {
        next = std::isfinite(below) ? below + widen : above - widen;
        widen *= 2;
      }
    }
    if (std::fabs(yieldOf(next) - yieldOf(x)) <= YieldTolerance / 16 || next == x) return yieldOf(next);
    x = next;
  }
  return std::nullopt;
}

Refusal NoRate(std::string reason) { return Refusal{Input::Quote, std::move(reason), "no_rate", true}; }

}  // namespace

Result<BondResults> MarketPrice(const MarketBond& bond, long double yieldPercent) {
  const Result<PaymentPlan> found = PlanPayments(bond);
  if (!found.Value) return found.Refused;
  return MarketPrice(bond, *found.Value, yieldPercent);
}

Result<BondResults> MarketPrice(const MarketBond& bond, const PaymentPlan& plan, long double yieldPercent) {
  return YieldPricer(bond, plan, yieldPercent).Price(plan);
}

// In the logarithm of 1 + r, so that a rate near 0 loses nothing. A plan of one payment is priced at
// simple interest and shares nothing.
YieldPricer::YieldPricer(const MarketBond& bond, const PaymentPlan& plan, long double yieldPercent)
    : bond_(bond),
      yieldPercent_(yieldPercent),
      ratePerPeriod_(yieldPercent / 100 / static_cast<long double>(PeriodsPerYear(bond.Terms))),
      firstTime_(plan.FirstTime) {
  if (plan.Payments == 1) return;
  logGrowth_ = std::log1p(ratePerPeriod_);
  perPeriod_ = std::exp(-logGrowth_);
  perPeriodLess1_ = std::expm1(-logGrowth_);
  first_ = std::exp(-firstTime_ * logGrowth_);
}

// The dirty price per 100 of par: every payment discounted for its time in periods, the coupons
// between the first and the last as a geometric sum. With one payment left the spreadsheet's
// simple interest applies. The whole periods' factor (1 + r)^-n by squaring, which a bond's calls
// price with too; 1 less it, where that is within a thousandth of 0 (and squaring's few ulps would
// count), in the logarithm.
long double YieldPricer::DirtyPer100(const PaymentPlan& plan) const {
  if (plan.Payments == 1) return (plan.Redemption + plan.FirstCoupon) / (1 + plan.FirstTime * ratePerPeriod_);
  const int periods = plan.Payments - 2;
  const long double between = static_cast<long double>(periods);
  const long double whole = IntegralPower(perPeriod_, periods);
  const long double wholeLess1 =
      std::fabs(between * logGrowth_) < 1e-3L ? std::expm1(-between * logGrowth_) : whole - 1;
  const long double annuity =
      logGrowth_ == 0 || periods == 0 ? between : perPeriod_ * wholeLess1 / perPeriodLess1_;
  const long double gap = plan.LastGap == 1 ? perPeriod_ : std::exp(-plan.LastGap * logGrowth_);
  const long double last = (plan.LastCoupon + plan.Redemption) * whole * gap;
  const long double first = plan.FirstTime == firstTime_ ? first_ : std::exp(-plan.FirstTime * logGrowth_);
  return first * (plan.FirstCoupon + plan.Coupon * annuity + last);
}

Result<BondResults> YieldPricer::Price(const PaymentPlan& plan) const {
  if (auto noPrice = NoPriceAt(plan, PeriodsPerYear(bond_.Terms), yieldPercent_)) return *std::move(noPrice);
  const long double scale = bond_.Terms.ParValue / 100;
  const long double dirty = DirtyPer100(plan) * scale;
  const long double accrued = plan.Accrued * scale;
  return BondResults{.CleanPrice = dirty - accrued, .AccruedInterest = accrued, .DirtyPrice = dirty};
}

Result<long double> MarketYield(const MarketBond& bond, PriceKind kind, long double price) {
  const Result<PaymentPlan> found = PlanPayments(bond);
  if (!found.Value) return found.Refused;
  return MarketYield(bond, *found.Value, kind, price);
}

Result<long double> MarketYield(const MarketBond& bond, const PaymentPlan& plan, PriceKind kind,
                                long double price) {
  const long double par = bond.Terms.ParValue;
  const std::string name(Name(kind));
  if (par == 0) return NoRate("the " + name + " price is 0 at every market rate, so it tells no rate");
  const long double accrued = plan.Accrued;
  const long double dirty = price * 100 / par + (kind == PriceKind::Clean ? accrued : 0);
  // Every cash flow is positive, so only a dirty price above 0 has a yield.
  if (!(dirty > 0 && std::isfinite(dirty))) {
    const long double floor = kind == PriceKind::Clean ? -accrued * par / 100 : 0;
    return NoRate("no market rate gives " + FormatDisplay(price) + ": the " + name + " price is above " +
                  FormatDisplay(floor) + " at every rate");
  }
  const int periodsPerYear = PeriodsPerYear(bond.Terms);
  const long double perYear = static_cast<long double>(periodsPerYear);
  if (plan.Payments == 1) {
    // The spreadsheet's closed form: the simple interest that takes the price to the last payment.
    const long double paid = plan.Redemption + plan.FirstCoupon;
    if (plan.FirstTime == 0) {
      const long double only = (paid - (kind == PriceKind::Clean ? accrued : 0)) * par / 100;
      return NoRate("the " + name + " price is " + FormatDisplay(only) +
                    " at every market rate, so it tells no rate");
    }
    return (paid / dirty - 1) / plan.FirstTime * perYear * 100;
  }
  const std::optional<long double> yield = SolveByNewton(plan, periodsPerYear, dirty);
  if (!yield) return NoRate("no market rate was found for " + FormatDisplay(price));
  return *yield;
}

}  // namespace parvion
