// SPDX-License-Identifier: MIT
#include "CashFlows.h"

#include <bit>
#include <cmath>
#include <string>

#include "CouponSchedule.h"
#include "DateText.h"
#include "DayCount.h"
#include "NumberText.h"

namespace parvion {

namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

// The coupon per 100 of par, paid each period.
long double CouponPer100(const BondTerms& bond) {
  return bond.Frequency == 0 ? 0 : bond.CouponRate / static_cast<long double>(bond.Frequency);
}

PaymentPlan RegularPlan(const CouponDays& days, long double coupon, long double redemption,
                        const CouponCalendar& calendar) {
  return PaymentPlan{.Payments = days.CouponsLeft,
                     .FirstTime = days.DSC / days.E,
                     .FirstCoupon = coupon,
                     .Coupon = coupon,
                     .LastCoupon = coupon,
                     .LastGap = 1,
                     .Redemption = redemption,
                     .Accrued = coupon * days.A / days.E,
                     .Period = days,
                     .Calendar = calendar};
}

// An odd period from `start` to `end` as the coupon period the valuation date falls in, its days
// counted from date to date in the basis.
CouponDays OddPeriodDays(double start, double end, double valued, DayBasis basis, int payments) {
  const year_month_day from = DateOf(start);
  const year_month_day to = DateOf(end);
  const year_month_day on = DateOf(valued);
  return CouponDays{.PreviousCoupon = start,
                    .NextCoupon = end,
                    .CouponsLeft = payments,
                    .A = DaysBetween(from, on, basis),
                    .DSC = DaysBetween(on, to, basis),
                    .E = DaysBetween(from, to, basis)};
}

// The plan of a bond with an odd first or last period, or both, whose dates OddDatesFault passed,
// on a calendar anchored at the last coupon date, or at maturity when there is no odd last period;
// the first coupon date must be one of its dates.
Result<PaymentPlan> PlanOddPayments(const MarketBond& bond, long double coupon,
                                    const CouponCalendar& calendar) {
  const BondTerms& terms = bond.Terms;
  const int periodsPerYear = PeriodsPerYear(terms);
  const double anchorSerial = terms.LastCoupon.value_or(terms.MaturityDate);
  const year_month_day maturity = DateOf(terms.MaturityDate);
  const year_month_day valued = DateOf(bond.ValuationDate);
  int firstIndex = 0;  // the first coupon date is calendar.Back(firstIndex)
  if (terms.FirstCoupon) {
    const year_month_day first = DateOf(*terms.FirstCoupon);
    const int monthsBefore =
        (Year(calendar.Anchor) - Year(first)) * 12 + Month(calendar.Anchor) - Month(first);
    firstIndex = monthsBefore / calendar.MonthsApart;
    if (monthsBefore % calendar.MonthsApart != 0 || calendar.Back(firstIndex) != first) {
      return Refusal{Input::FirstCoupon,
                     "the first coupon date " + FormatFullDate(*terms.FirstCoupon) +
                         " is not a whole number of coupon periods before the " +
                         (terms.LastCoupon ? "last coupon date " : "maturity date ") +
                         FormatFullDate(anchorSerial),
                     "off_schedule"};
    }
  }

  OddPeriod last{.Length = 1};
  if (terms.LastCoupon) last = MeasureLastPeriod(calendar, maturity, valued, bond.Basis, periodsPerYear);
  if (terms.LastCoupon && bond.ValuationDate >= *terms.LastCoupon) {
    return PaymentPlan{
        .Payments = 1,
        .FirstTime = last.ToNext,
        .FirstCoupon = coupon * last.Length,
        .Coupon = coupon,
        .LastCoupon = coupon,
        .LastGap = 1,
        .Redemption = terms.Redemption,
        .Accrued = coupon * last.Accrued,
        .Period = OddPeriodDays(*terms.LastCoupon, terms.MaturityDate, bond.ValuationDate, bond.Basis, 1),
        .Calendar = calendar};
  }
  const int lastPayments = terms.LastCoupon ? 1 : 0;
  if (terms.FirstCoupon && bond.ValuationDate < *terms.FirstCoupon) {
    const OddPeriod odd = MeasureFirstPeriod(calendar, firstIndex, DateOf(*terms.IssueDate), valued,
                                             bond.Basis, periodsPerYear);
    const int payments = 1 + firstIndex + lastPayments;
    return PaymentPlan{.Payments = payments,
                       .FirstTime = static_cast<long double>(odd.WholeAfter) + odd.ToNext,
                       .FirstCoupon = coupon * odd.Length,
                       .Coupon = coupon,
                       .LastCoupon = coupon * last.Length,
                       .LastGap = last.Length,
                       .Redemption = terms.Redemption,
                       .Accrued = coupon * odd.Accrued,
                       .Period = OddPeriodDays(*terms.IssueDate, *terms.FirstCoupon, bond.ValuationDate,
                                               bond.Basis, payments),
                       .Calendar = calendar};
  }
  // Regular periods from the valuation date, which lies before the anchor, to the last regular
  // coupon date.
  PaymentPlan plan = RegularPlan(CountCouponDays(bond, calendar), coupon, terms.Redemption, calendar);
  plan.Payments += lastPayments;
  plan.Period.CouponsLeft = plan.Payments;
  plan.LastCoupon = coupon * last.Length;
  plan.LastGap = last.Length;
  return plan;
}

// The sums over k = 1 .. n of v^k, k v^k and k² v^k, with v^n, by doubling: a block of a terms
// followed by one of b is the first block's sums plus v^a times the second's, each shifted by a.
// About log2 n steps where a loop takes n. The powers v^a come by squaring, as the price's whole
// periods do, so a sum can be off by up to about n/3 ulps (1e-17 of it for a thirty-year monthly
// bond), where a loop's is within about 13: far below the figures' printed decimals either way.
struct PowerSums {
  long double Power = 1;  // v^n
  long double Powers = 0;
  long double ByK = 0;
  long double ByKSquared = 0;
};

PowerSums Followed(const PowerSums& front, int length, const PowerSums& back) {
  const long double a = static_cast<long double>(length);
  const long double p = front.Power;
  return PowerSums{
      .Power = p * back.Power,
      .Powers = front.Powers + p * back.Powers,
      .ByK = front.ByK + p * (back.ByK + a * back.Powers),
      .ByKSquared = front.ByKSquared + p * (back.ByKSquared + 2 * a * back.ByK + a * a * back.Powers)};
}

// The sums with the term k = length + 1 added.
PowerSums WithOneMore(const PowerSums& sums, int length, long double v) {
  const long double k = static_cast<long double>(length + 1);
  const long double term = sums.Power * v;
  return PowerSums{.Power = term,
                   .Powers = sums.Powers + term,
                   .ByK = sums.ByK + k * term,
                   .ByKSquared = sums.ByKSquared + k * k * term};
}

PowerSums SumPowers(long double v, int n) {
  PowerSums sums;
  int length = 0;
  for (int bit = static_cast<int>(std::bit_width(static_cast<unsigned>(n))) - 1; bit >= 0; --bit) {
    if (length > 0) {
      sums = Followed(sums, length, sums);
      length *= 2;
    }
    if ((static_cast<unsigned>(n) >> bit & 1U) != 0) sums = WithOneMore(sums, length++, v);
  }
  return sums;
}

}  // namespace

long double LastTime(const PaymentPlan& plan) {
  return plan.Payments == 1 ? plan.FirstTime
                            : plan.FirstTime + static_cast<long double>(plan.Payments - 2) + plan.LastGap;
}

std::optional<Refusal> RedemptionFault(long double redemption) {
  if (!(redemption > 0)) {
    return Refusal{Input::Redemption,
                   "a redemption of " + FormatDisplay(redemption) + " repays nothing: it must be above 0",
                   "not_positive"};
  }
  if (!std::isfinite(redemption))
    return Refusal{Input::Redemption, "the redemption is too large to price", "too_large"};
  return std::nullopt;
}

Result<PaymentPlan> PlanPayments(const MarketBond& bond) {
  const BondTerms& terms = bond.Terms;
  return PlanPaymentsOn(bond, CouponCalendar::From(DateOf(terms.LastCoupon.value_or(terms.MaturityDate)),
                                                   PeriodsPerYear(terms)));
}

Result<PaymentPlan> PlanPaymentsOn(const MarketBond& bond, const CouponCalendar& calendar) {
  if (auto fault = ScheduleFault(bond)) return *std::move(fault);
  if (auto fault = RedemptionFault(bond.Terms.Redemption)) return *std::move(fault);
  const long double coupon = CouponPer100(bond.Terms);
  if (!bond.Terms.FirstCoupon && !bond.Terms.IssueDate && !bond.Terms.LastCoupon) {
    return RegularPlan(CountCouponDays(bond, calendar), coupon, bond.Terms.Redemption, calendar);
  }
  if (auto fault = OddDatesFault(bond)) return *std::move(fault);
  return PlanOddPayments(bond, coupon, calendar);
}

CashFlowSums SumCashFlows(const PaymentPlan& plan, long double logGrowth) {
  const long double perPeriod = std::exp(-logGrowth);
  long double discount = std::exp(-plan.FirstTime * logGrowth);
  CashFlowSums sums;
  for (int k = 0; k < plan.Payments; ++k) {
    const bool last = k + 1 == plan.Payments;
    const long double coupon = k == 0 ? plan.FirstCoupon : last ? plan.LastCoupon : plan.Coupon;
    const long double flow = last ? coupon + plan.Redemption : coupon;
    long double time = plan.FirstTime + static_cast<long double>(k);
    if (last && k > 0) {
      time = LastTime(plan);
      discount = std::exp(-time * logGrowth);
    }
    // A zero coupon adds nothing, even where an extreme rate makes the discount infinite.
    if (flow != 0) {
      const long double value = flow * discount;
      sums.Value += value;
      sums.ByTime += time * value;
      sums.ByTimeSquared += time * (time + 1) * value;
    }
    discount *= perPeriod;
  }
  return sums;
}

CashFlowSums SumCashFlows(const PaymentPlan& plan, const Discounting& at) {
  CashFlowSums sums;
  // A zero coupon adds nothing, even where an extreme rate makes the discount infinite.
  const auto add = [&sums](long double time, long double flow, long double discount) {
    if (flow == 0) return;
    const long double value = flow * discount;
    sums.Value += value;
    sums.ByTime += time * value;
    sums.ByTimeSquared += time * (time + 1) * value;
  };
  if (plan.Payments == 1) {
    add(plan.FirstTime, plan.FirstCoupon + plan.Redemption, at.First);
    return sums;
  }
  add(plan.FirstTime, plan.FirstCoupon, at.First);
  // The coupons between, at times t0 + k for k = 1 .. n: t (t + 1) = t0 (t0 + 1) + (2 t0 + 1) k + k².
  const PowerSums between = SumPowers(at.PerPeriod, plan.Payments - 2);
  if (plan.Coupon != 0) {
    const long double t0 = plan.FirstTime;
    const long double scale = plan.Coupon * at.First;
    sums.Value += scale * between.Powers;
    sums.ByTime += scale * (t0 * between.Powers + between.ByK);
    sums.ByTimeSquared +=
        scale * (t0 * (t0 + 1) * between.Powers + (2 * t0 + 1) * between.ByK + between.ByKSquared);
  }
  // The last payment's factor as the price has it: the first's, the whole periods', the last gap's.
  const long double gap = plan.LastGap == 1 ? at.PerPeriod : std::exp(-plan.LastGap * at.LogGrowth);
  add(LastTime(plan), plan.LastCoupon + plan.Redemption, at.First * between.Power * gap);
  return sums;
}

std::vector<CashFlow> DatedCashFlows(const MarketBond& bond, const PaymentPlan& plan,
                                     long double yieldPercent) {
  const BondTerms& terms = bond.Terms;
  const int periodsPerYear = PeriodsPerYear(terms);
  const long double ratePerPeriod = yieldPercent / 100 / static_cast<long double>(periodsPerYear);
  const long double logGrowth = std::log1p(ratePerPeriod);
  const long double scale = terms.ParValue / 100;
  // The payments but an odd last one fall on the coupon dates before the anchor.
  const CouponCalendar& calendar = plan.Calendar;
  const int onCalendar = plan.Payments - (terms.LastCoupon ? 1 : 0);
  std::vector<CashFlow> flows;
  flows.reserve(static_cast<std::size_t>(plan.Payments));
  for (int k = 0; k < plan.Payments; ++k) {
    const bool last = k + 1 == plan.Payments;
    const long double coupon = k == 0 ? plan.FirstCoupon : last ? plan.LastCoupon : plan.Coupon;
    if (coupon == 0 && !last) continue;
    const long double time = last ? LastTime(plan) : plan.FirstTime + static_cast<long double>(k);
    // With one payment left the spreadsheet's simple interest applies.
    const long double discount =
        plan.Payments == 1 ? 1 / (1 + time * ratePerPeriod) : std::exp(-time * logGrowth);
    CashFlow flow{
        .Date = k < onCalendar ? SerialOf(sys_days{calendar.Back(onCalendar - 1 - k)}) : terms.MaturityDate,
        .Coupon = coupon * scale,
        .Redemption = last ? plan.Redemption * scale : 0,
        .Periods = time,
        .Discount = discount,
        .PresentValue = 0};
    flow.PresentValue = (flow.Coupon + flow.Redemption) * discount;
    flows.push_back(flow);
  }
  return flows;
}

}  // namespace parvion
