// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include "Bond.h"
#include "CouponSchedule.h"
#include "Result.h"

namespace parvion {

// The payments left after the valuation date, per 100 of par, and when they fall, counted in
// coupon periods from the valuation date. Payment k falls at FirstTime + k, except the last of
// two or more, which falls LastGap periods after the one before it.
struct PaymentPlan {
  int Payments;             // 1 or more; the last one repays the redemption too
  long double FirstTime;    // periods to the first payment
  long double FirstCoupon;  // the first payment's coupon: an odd first one is scaled to its length
  long double Coupon;       // the coupon of each payment between the first and the last
  long double LastCoupon;   // the last payment's coupon, when there are two or more
  long double LastGap;      // 1, or an odd last period's length in periods
  long double Redemption;
  long double Accrued;  // the coupon interest accrued at the valuation date
  // The coupon period the valuation date falls in, as the payments count it: in an odd first or
  // last period the odd period itself (from the issue date or the last coupon date), its days
  // counted from date to date in the basis; CouponsLeft is Payments.
  CouponDays Period;
  CouponCalendar Calendar;  // the coupon dates the payments fall on
};

// The time of the last payment, in periods from the valuation date.
long double LastTime(const PaymentPlan& plan);

// The payments of a bond after the valuation date, its redemption and odd periods read too. An odd
// period follows the spreadsheet's odd-period functions: a long one is counted in quasi-coupon
// periods, each in its own length. Refuses what FindCouponDays and OddDatesFault refuse, a first
// coupon off the coupon dates and a redemption not above 0.
Result<PaymentPlan> PlanPayments(const MarketBond& bond);
// The same on a calendar of coupon dates anchored at the last coupon date, or at maturity where
// there is no odd last period: a bond's own, cut short at a call.
Result<PaymentPlan> PlanPaymentsOn(const MarketBond& bond, const CouponCalendar& calendar);

// Why a redemption repays nothing the method can price: one not above 0, or beyond the range.
std::optional<Refusal> RedemptionFault(long double redemption);

// One dated payment, for the bond's par, at a yield.
struct CashFlow {
  double Date;               // day serial
  long double Coupon;        // dollars
  long double Redemption;    // dollars; 0 but on the last payment
  long double Periods;       // coupon periods from the valuation date
  long double Discount;      // the discount factor for that time
  long double PresentValue;  // (Coupon + Redemption) × Discount
};

// The payments of the plan that pay something, in date order, discounted at a yield in percent per
// year compounded f times a year (simple interest when one payment is left): their present values
// sum to the dirty price. The yield must give the bond a price.
std::vector<CashFlow> DatedCashFlows(const MarketBond& bond, const PaymentPlan& plan,
                                     long double yieldPercent);

// Sums over the payments discounted at a compounded per-period rate r, given as ln(1 + r): their
// present value, and that value weighted by each payment's time t in periods and by t × (t + 1).
struct CashFlowSums {
  long double Value = 0;
  long double ByTime = 0;
  long double ByTimeSquared = 0;
};
CashFlowSums SumCashFlows(const PaymentPlan& plan, long double logGrowth);
// The same with the discount factors already known: exp(-x) a period and exp(-x × FirstTime) to
// the first payment, for x = ln(1 + r).
struct Discounting {
  long double LogGrowth;
  long double PerPeriod;
  long double First;
};
CashFlowSums SumCashFlows(const PaymentPlan& plan, const Discounting& at);

}  // namespace parvion
