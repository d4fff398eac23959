// SPDX-License-Identifier: MIT
#include "CouponSchedule.h"

#include <string>
#include <utility>

#include "DateText.h"
#include "DayCount.h"

namespace parvion {

namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

// Turns a bond's terms into a coupon schedule: it refuses terms that have none, finds the coupon
// period around the valuation date and counts its days, and measures odd first and last periods as
// fractions of the regular periods they overlap. FindCouponDays runs ScheduleFault before it
// builds a calendar, while CountCouponDays and the two measuring functions check nothing, so the
// dates they get must already have passed the checks. A fault comes back as a Refusal naming an
// input; an empty optional means none was found.
const year_month_day& Earlier(const year_month_day& a, const year_month_day& b) {
  return sys_days{a} <= sys_days{b} ? a : b;
}
// Returns a reference to one of its arguments, as Earlier does, so the dates passed must outlive
// the result.
const year_month_day& Later(const year_month_day& a, const year_month_day& b) {
  return sys_days{a} >= sys_days{b} ? a : b;
}

Refusal RefusedFrequency(int frequency) {
  return {
      Input::Frequency,
      std::to_string(frequency) +
          " coupons a year do not fall a whole number of months apart: the market's method takes 1, 2, 3, "
          "4, 6 or 12, or 0 for a zero-coupon bond"};
}

}  // namespace

std::optional<Refusal> MaturityFault(double maturity, double valuationDate) {
  for (const double serial : {maturity, valuationDate}) {
    // The negated range also refuses a NaN serial, which fails both comparisons. A valuation date
    // out of range is reported against the maturity input too.
    if (!(serial >= FirstSerial && serial <= LastSerial)) {
      return Refusal{Input::Maturity, "the dates must lie in the years 1 to 9999", "outside_calendar"};
    }
  }
  if (!(maturity > valuationDate)) {
    return Refusal{Input::Maturity,
                   "the maturity date " + FormatFullDate(maturity) + " is not after the valuation date " +
                       FormatFullDate(valuationDate),
                   "not_after_valuation_date"};
  }
  return std::nullopt;
}

std::optional<Refusal> ScheduleFault(const MarketBond& bond) {
  // Each nonzero frequency accepted divides 12, so the calendar's months apart are exact; 5 would
  // truncate to 2 months and give six dates a year. 0 passes because PeriodsPerYear counts it as
  // 2.
  switch (bond.Terms.Frequency) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 12:
      break;
    default:
      return RefusedFrequency(bond.Terms.Frequency);
  }
  return MaturityFault(bond.Terms.MaturityDate, bond.ValuationDate);
}

Result<CouponDays> FindCouponDays(const MarketBond& bond) {
  if (auto fault = ScheduleFault(bond)) return *std::move(fault);
  return CountCouponDays(bond,
                         CouponCalendar::From(DateOf(bond.Terms.MaturityDate), PeriodsPerYear(bond.Terms)));
}

CouponDays CountCouponDays(const MarketBond& bond, const CouponCalendar& calendar) {
  const year_month_day valued = DateOf(bond.ValuationDate);
  // The count of periods back is also the number of coupons left. Half-yearly to 15 November 2030,
  // valued 20 June 2028: 29 months hold 4 periods, but Back(4) is 15 November 2028, after the
  // valuation, so back becomes 5 and the period runs from 15 May to 15 November 2028.
  const auto [back, previous] = calendar.OnOrBefore(valued);
  const year_month_day next = calendar.Back(back - 1);
  const CouponPeriodDays counted =
      CountCouponPeriod(previous, next, valued, bond.Basis, PeriodsPerYear(bond.Terms));
  return CouponDays{.PreviousCoupon = SerialOf(sys_days{previous}),
                    .NextCoupon = SerialOf(sys_days{next}),
                    .CouponsLeft = back,
                    .A = counted.A,
                    .DSC = counted.DSC,
                    .E = counted.E};
}

OddPeriod MeasureFirstPeriod(const CouponCalendar& calendar, int index, const year_month_day& issue,
                             const year_month_day& valued, DayBasis basis, int periodsPerYear) {
  OddPeriod period;
  // Walks back from the first coupon until a period reaches the issue date. Half-yearly in 30/360,
  // issued 15 February with a first coupon on 15 November: 1 + 90/180 gives a Length of 1.5.
  // Valued 15 March, Accrued is 30/180, ToNext 60/180 and WholeAfter 1.
  for (int back = 1;; ++back) {
    const year_month_day start = calendar.Back(index + back);
    const year_month_day end = calendar.Back(index + back - 1);
    const year_month_day& from = Later(start, issue);
    const long double length = PeriodDays(start, end, basis, periodsPerYear);
    period.Length += DaysBetween(from, end, basis) / length;
    // Without this test, a period that starts after the valuation date would subtract days from
    // the accrued interest.
    if (sys_days{valued} > sys_days{from})
      period.Accrued += DaysBetween(from, Earlier(valued, end), basis) / length;
    // The end is excluded, so a valuation on a quasi-coupon date belongs to the period starting
    // there and no two passes match.
    if (sys_days{start} <= sys_days{valued} && sys_days{valued} < sys_days{end}) {
      period.ToNext = DaysBetween(valued, end, basis) / length;
      period.WholeAfter = back - 1;
    }
    if (sys_days{start} <= sys_days{issue}) return period;
  }
}

OddPeriod MeasureLastPeriod(const CouponCalendar& calendar, const year_month_day& maturity,
                            const year_month_day& valued, DayBasis basis, int periodsPerYear) {
  OddPeriod period;
  for (int ahead = 1;; ++ahead) {
    // Negative counts step forward, so the calendar must be anchored at the last coupon date: the
    // first pass runs from Back(0) to Back(-1).
    const year_month_day start = calendar.Back(1 - ahead);
    const year_month_day end = calendar.Back(-ahead);
    const year_month_day& until = Earlier(end, maturity);
    const long double length = PeriodDays(start, end, basis, periodsPerYear);
    period.Length += DaysBetween(start, until, basis) / length;
    if (sys_days{valued} > sys_days{start}) {
      period.Accrued += DaysBetween(start, Earlier(valued, until), basis) / length;
    }
    // Unlike the first period's ToNext, this one adds up over the passes, since no coupon falls
    // before maturity. The part of a period before the valuation date is left out.
    if (sys_days{valued} < sys_days{until})
      period.ToNext += DaysBetween(Later(valued, start), until, basis) / length;
    if (sys_days{end} >= sys_days{maturity}) return period;
  }
}

std::optional<Refusal> OddDatesFault(const MarketBond& bond) {
  const BondTerms& terms = bond.Terms;
  // Both dates or neither: the checks below read the issue date whenever there is a first coupon.
  if (terms.IssueDate.has_value() != terms.FirstCoupon.has_value()) {
    return terms.IssueDate
               ? Refusal{Input::Issue, "an issue date needs a first coupon date", "without_first_coupon"}
               : Refusal{Input::FirstCoupon, "a first coupon date needs an issue date", "without_issue"};
  }
  const std::pair<const std::optional<double>*, Input> dates[] = {{&terms.IssueDate, Input::Issue},
                                                                  {&terms.FirstCoupon, Input::FirstCoupon},
                                                                  {&terms.LastCoupon, Input::LastCoupon}};
  for (const auto& [date, input] : dates) {
    // Absent dates are skipped. Maturity and valuation date get no range check here; MaturityFault
    // does that.
    if (*date && !(**date >= FirstSerial && **date <= LastSerial)) {
      return Refusal{input, "the dates must lie in the years 1 to 9999", "outside_calendar"};
    }
  }
  // The dates in words only for a refusal: a file's every bond with an odd period passes here.
  const auto named = [](const char* name, double date) { return std::string(name) + FormatFullDate(date); };
  if (terms.FirstCoupon) {
    const double first = *terms.FirstCoupon;
    if (!(*terms.IssueDate < first)) {
      return Refusal{Input::Issue,
                     named("the issue date ", *terms.IssueDate) + " is not before " +
                         named("the first coupon date ", first),
                     "not_before_first_coupon"};
    }
    if (!(first < terms.MaturityDate)) {
      return Refusal{Input::FirstCoupon,
                     named("the first coupon date ", first) + " is not before " +
                         named("the maturity date ", terms.MaturityDate),
                     "not_before_maturity"};
    }
    // Equal dates pass: the odd first period then ends where the odd last one begins, with no
    // regular period between.
    if (terms.LastCoupon && first > *terms.LastCoupon) {
      return Refusal{Input::FirstCoupon,
                     named("the first coupon date ", first) + " is after " +
                         named("the last coupon date ", *terms.LastCoupon),
                     "after_last_coupon"};
    }
    if (bond.ValuationDate < *terms.IssueDate) {
      return Refusal{Input::Issue,
                     "the valuation date " + FormatFullDate(bond.ValuationDate) +
                         " is before the issue date " + FormatFullDate(*terms.IssueDate),
                     "after_valuation_date"};
    }
  }
  if (terms.LastCoupon && !(*terms.LastCoupon < terms.MaturityDate)) {
    return Refusal{Input::LastCoupon,
                   named("the last coupon date ", *terms.LastCoupon) + " is not before " +
                       named("the maturity date ", terms.MaturityDate),
                   "not_before_maturity"};
  }
  return std::nullopt;
}

}  // namespace parvion
