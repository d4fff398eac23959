// SPDX-License-Identifier: MIT
#include "MarketConvention.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "DateText.h"
#include "NumberText.h"

namespace parvion {

namespace {

using std::chrono::day;
using std::chrono::February;
using std::chrono::month;
using std::chrono::month_day_last;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;
using std::chrono::year_month_day_last;

// 1 January of year 1 and 31 December 9999: the dates the program reads.
constexpr double FirstSerial = -693593;
constexpr double LastSerial = 2958465;

year_month_day DateOf(double serial) {
  return year_month_day{DaySerialEpoch + std::chrono::days{static_cast<long>(serial)}};
}

double SerialOf(sys_days date) { return static_cast<double>((date - DaySerialEpoch).count()); }

int Day(const year_month_day& date) { return static_cast<int>(static_cast<unsigned>(date.day())); }
int Month(const year_month_day& date) { return static_cast<int>(static_cast<unsigned>(date.month())); }
int Year(const year_month_day& date) { return static_cast<int>(date.year()); }

day LastDay(year y, month m) { return year_month_day_last{y, month_day_last{m}}.day(); }
bool IsLastOfMonth(const year_month_day& date) { return date.day() == LastDay(date.year(), date.month()); }
bool IsLastOfFebruary(const year_month_day& date) { return date.month() == February && IsLastOfMonth(date); }

// Coupon dates fall every MonthsApart months back from maturity, on the maturity's day of the
// month, or the month's last day where it has fewer days. A maturity on a month's last day keeps
// every coupon on a last day.
struct CouponCalendar {
  year_month_day Maturity;
  int MonthsApart;
  bool EndOfMonth;

  year_month_day Back(int periods) const {
    const int months = Year(Maturity) * 12 + Month(Maturity) - 1 - periods * MonthsApart;
    const int wholeYears = months >= 0 ? months / 12 : (months - 11) / 12;
    const year y{wholeYears};
    const month m{static_cast<unsigned>(months - wholeYears * 12 + 1)};
    const day last = LastDay(y, m);
    return year_month_day{y, m, EndOfMonth || Maturity.day() > last ? last : Maturity.day()};
  }
};

int Thirty360Days(const year_month_day& from, const year_month_day& to, DayBasis basis) {
  int fromDay = Day(from);
  int toDay = Day(to);
  if (basis == DayBasis::UsThirty360) {
    if (IsLastOfFebruary(from) && IsLastOfFebruary(to)) toDay = 30;
    if (IsLastOfFebruary(from)) fromDay = 30;
    if (toDay == 31 && fromDay >= 30) toDay = 30;
    if (fromDay == 31) fromDay = 30;
  } else {
    if (fromDay == 31) fromDay = 30;
    if (toDay == 31) toDay = 30;
  }
  return 360 * (Year(to) - Year(from)) + 30 * (Month(to) - Month(from)) + toDay - fromDay;
}

// Coupons a year: a zero-coupon bond keeps the half-yearly periods it is counted in.
int PeriodsPerYear(const MarketBond& bond) { return bond.Frequency == 0 ? 2 : bond.Frequency; }

// The coupon per 100 of par, paid each period.
long double CouponPer100(const MarketBond& bond) {
  return bond.Frequency == 0 ? 0 : bond.CouponRate / static_cast<long double>(bond.Frequency);
}

template <typename T>
MarketOutcome<T> Given(T value) {
  return MarketOutcome<T>{std::move(value), MarketInput::Quote, {}};
}

template <typename T>
MarketOutcome<T> Refusal(MarketInput input, std::string reason) {
  return MarketOutcome<T>{std::nullopt, input, std::move(reason)};
}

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
};

long double LastTime(const PaymentPlan& plan) {
  return plan.Payments == 1 ? plan.FirstTime
                            : plan.FirstTime + static_cast<long double>(plan.Payments - 2) + plan.LastGap;
}

// Why a yield in percent gives the bond no price, or nothing when it gives one: the discount
// factor must stay finite and positive. With one payment left it is 1 / (1 + t × r) for the
// periods t to it, which every rate gives when the payment is due at once (t = 0).
std::string NoPriceAt(const PaymentPlan& plan, int periodsPerYear, long double yieldPercent) {
  const long double perYear = 100.0L * static_cast<long double>(periodsPerYear);
  const long double toNext = plan.FirstTime;
  const long double lowest = plan.Payments > 1 ? -perYear
                             : toNext > 0      ? -perYear / toNext
                                               : -std::numeric_limits<long double>::infinity();
  if (yieldPercent > lowest) return {};
  return "a market rate of " + FormatDisplay(yieldPercent) + " gives no price: the rate must be above " +
         FormatDisplay(lowest);
}

// The dirty price per 100 of par at a per-period rate: every payment discounted for its time in
// periods. With one payment left the spreadsheet's simple interest applies.
long double DirtyPer100(const PaymentPlan& plan, long double ratePerPeriod) {
  if (plan.Payments == 1) return (plan.Redemption + plan.FirstCoupon) / (1 + plan.FirstTime * ratePerPeriod);
  // The coupons between as a geometric sum, in the logarithm of 1 + r so that a rate near 0 loses
  // nothing.
  const long double logGrowth = std::log1p(ratePerPeriod);
  const long double between = static_cast<long double>(plan.Payments - 2);
  const long double annuity =
      logGrowth == 0 || between == 0
          ? between
          : std::exp(-logGrowth) * std::expm1(-between * logGrowth) / std::expm1(-logGrowth);
  const long double last =
      (plan.LastCoupon + plan.Redemption) * std::exp(-(between + plan.LastGap) * logGrowth);
  return std::exp(-plan.FirstTime * logGrowth) * (plan.FirstCoupon + plan.Coupon * annuity + last);
}

// Sums over the payments discounted at a compounded per-period rate: their present value, and
// that value weighted by each payment's time t in periods and by t × (t + 1).
struct CashFlowSums {
  long double Value = 0;
  long double ByTime = 0;
  long double ByTimeSquared = 0;
};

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

// Days from one date to another in the bond's basis.
long double BasisDays(const year_month_day& from, const year_month_day& to, DayBasis basis) {
  if (basis == DayBasis::UsThirty360 || basis == DayBasis::EuropeanThirty360) {
    return Thirty360Days(from, to, basis);
  }
  return static_cast<long double>((sys_days{to} - sys_days{from}).count());
}

// The days a whole coupon period from `start` to `end` counts in the basis.
long double PeriodDays(const year_month_day& start, const year_month_day& end, DayBasis basis,
                       int periodsPerYear) {
  const long double perYear = static_cast<long double>(periodsPerYear);
  switch (basis) {
    case DayBasis::ActualActual:
      return static_cast<long double>((sys_days{end} - sys_days{start}).count());
    case DayBasis::Actual365:
      return 365 / perYear;
    case DayBasis::UsThirty360:
    case DayBasis::Actual360:
    case DayBasis::EuropeanThirty360:
      break;
  }
  return 360 / perYear;
}

const year_month_day& Earlier(const year_month_day& a, const year_month_day& b) {
  return sys_days{a} <= sys_days{b} ? a : b;
}
const year_month_day& Later(const year_month_day& a, const year_month_day& b) {
  return sys_days{a} >= sys_days{b} ? a : b;
}

// An odd period measured, as the spreadsheet's odd-period functions do, in quasi-coupon periods:
// the regular periods it overlaps, each counted in its own length.
struct OddPeriod {
  long double Length = 0;   // periods of interest the period's coupon pays for
  long double Accrued = 0;  // periods of interest accrued at the valuation date
  long double ToNext = 0;   // periods from the valuation date to the next quasi-coupon date, or to
                            // the period's end for a last period
  int WholeAfter = 0;       // first period: whole quasi-coupon periods from that date to the coupon
};

// The odd first period from the issue date to the first coupon, Back(index) of the calendar, for
// a valuation date within it. Quasi-coupon dates continue back from the first coupon.
OddPeriod MeasureFirstPeriod(const CouponCalendar& calendar, int index, const year_month_day& issue,
                             const year_month_day& valued, DayBasis basis, int periodsPerYear) {
  OddPeriod period;
  for (int back = 1;; ++back) {
    const year_month_day start = calendar.Back(index + back);
    const year_month_day end = calendar.Back(index + back - 1);
    const year_month_day& from = Later(start, issue);
    const long double length = PeriodDays(start, end, basis, periodsPerYear);
    period.Length += BasisDays(from, end, basis) / length;
    if (sys_days{valued} > sys_days{from})
      period.Accrued += BasisDays(from, Earlier(valued, end), basis) / length;
    if (sys_days{start} <= sys_days{valued} && sys_days{valued} < sys_days{end}) {
      period.ToNext = BasisDays(valued, end, basis) / length;
      period.WholeAfter = back - 1;
    }
    if (sys_days{start} <= sys_days{issue}) return period;
  }
}

// The odd last period from the last coupon date to maturity; quasi-coupon dates run on from the
// last coupon date. Accrued and ToNext count from a valuation date after the last coupon.
OddPeriod MeasureLastPeriod(const year_month_day& lastCoupon, int monthsApart, const year_month_day& maturity,
                            const year_month_day& valued, DayBasis basis, int periodsPerYear) {
  const CouponCalendar onward{lastCoupon, monthsApart, IsLastOfMonth(lastCoupon)};
  OddPeriod period;
  for (int ahead = 1;; ++ahead) {
    const year_month_day start = onward.Back(1 - ahead);
    const year_month_day end = onward.Back(-ahead);
    const year_month_day& until = Earlier(end, maturity);
    const long double length = PeriodDays(start, end, basis, periodsPerYear);
    period.Length += BasisDays(start, until, basis) / length;
    if (sys_days{valued} > sys_days{start}) {
      period.Accrued += BasisDays(start, Earlier(valued, until), basis) / length;
    }
    if (sys_days{valued} < sys_days{until})
      period.ToNext += BasisDays(Later(valued, start), until, basis) / length;
    if (sys_days{end} >= sys_days{maturity}) return period;
  }
}

PaymentPlan RegularPlan(const CouponDays& days, long double coupon, long double redemption) {
  return PaymentPlan{days.CouponsLeft, days.DSC / days.E,       coupon, coupon, coupon, 1,
                     redemption,       coupon * days.A / days.E};
}

// Why the odd-period dates describe no bond, naming the input at fault; nothing when they do.
std::optional<std::pair<MarketInput, std::string>> OddDatesFault(const MarketBond& bond) {
  using Fault = std::pair<MarketInput, std::string>;
  if (bond.IssueDate.has_value() != bond.FirstCoupon.has_value()) {
    return bond.IssueDate ? Fault{MarketInput::Issue, "an issue date needs a first coupon date"}
                          : Fault{MarketInput::FirstCoupon, "a first coupon date needs an issue date"};
  }
  const std::pair<const std::optional<double>*, MarketInput> dates[] = {
      {&bond.IssueDate, MarketInput::Issue},
      {&bond.FirstCoupon, MarketInput::FirstCoupon},
      {&bond.LastCoupon, MarketInput::LastCoupon}};
  for (const auto& [date, input] : dates) {
    if (*date && !(**date >= FirstSerial && **date <= LastSerial)) {
      return Fault{input, "the dates must lie in the years 1 to 9999"};
    }
  }
  const std::string maturity = FormatFullDate(bond.MaturityDate);
  if (bond.FirstCoupon) {
    const std::string first = FormatFullDate(*bond.FirstCoupon);
    if (!(*bond.IssueDate < *bond.FirstCoupon)) {
      return Fault{MarketInput::Issue, "the issue date " + FormatFullDate(*bond.IssueDate) +
                                           " is not before the first coupon date " + first};
    }
    if (!(*bond.FirstCoupon < bond.MaturityDate)) {
      return Fault{MarketInput::FirstCoupon,
                   "the first coupon date " + first + " is not before the maturity date " + maturity};
    }
    if (bond.LastCoupon && *bond.FirstCoupon > *bond.LastCoupon) {
      return Fault{MarketInput::FirstCoupon, "the first coupon date " + first +
                                                 " is after the last coupon date " +
                                                 FormatFullDate(*bond.LastCoupon)};
    }
    if (bond.ValuationDate < *bond.IssueDate) {
      return Fault{MarketInput::Issue, "the valuation date " + FormatFullDate(bond.ValuationDate) +
                                           " is before the issue date " + FormatFullDate(*bond.IssueDate)};
    }
  }
  if (bond.LastCoupon && !(*bond.LastCoupon < bond.MaturityDate)) {
    return Fault{MarketInput::LastCoupon, "the last coupon date " + FormatFullDate(*bond.LastCoupon) +
                                              " is not before the maturity date " + maturity};
  }
  return std::nullopt;
}

// The payments of a bond after the valuation date. Regular coupon dates run back from the last
// coupon date, or from maturity when there is no odd last period; the first coupon date must be
// one of them.
MarketOutcome<PaymentPlan> PlanPayments(const MarketBond& bond) {
  const MarketOutcome<CouponDays> found = FindCouponDays(bond);
  if (!found.Value) return Refusal<PaymentPlan>(found.Failed, found.Failure);
  if (!(bond.Redemption > 0)) {
    return Refusal<PaymentPlan>(MarketInput::Redemption, "a redemption of " + FormatDisplay(bond.Redemption) +
                                                             " repays nothing: it must be above 0");
  }
  if (!std::isfinite(bond.Redemption)) {
    return Refusal<PaymentPlan>(MarketInput::Redemption, "the redemption is too large to price");
  }
  const long double coupon = CouponPer100(bond);
  if (!bond.FirstCoupon && !bond.IssueDate && !bond.LastCoupon) {
    return Given(RegularPlan(*found.Value, coupon, bond.Redemption));
  }
  if (const auto fault = OddDatesFault(bond)) return Refusal<PaymentPlan>(fault->first, fault->second);

  const auto basis = static_cast<DayBasis>(bond.Basis);
  const int periodsPerYear = PeriodsPerYear(bond);
  const int monthsApart = 12 / periodsPerYear;
  const double anchorSerial = bond.LastCoupon.value_or(bond.MaturityDate);
  const year_month_day anchor = DateOf(anchorSerial);
  const year_month_day maturity = DateOf(bond.MaturityDate);
  const year_month_day valued = DateOf(bond.ValuationDate);

  const CouponCalendar calendar{anchor, monthsApart, IsLastOfMonth(anchor)};
  int firstIndex = 0;  // the first coupon date is calendar.Back(firstIndex)
  if (bond.FirstCoupon) {
    const year_month_day first = DateOf(*bond.FirstCoupon);
    const int monthsBefore = (Year(anchor) - Year(first)) * 12 + Month(anchor) - Month(first);
    firstIndex = monthsBefore / monthsApart;
    if (monthsBefore % monthsApart != 0 || calendar.Back(firstIndex) != first) {
      return Refusal<PaymentPlan>(MarketInput::FirstCoupon,
                                  "the first coupon date " + FormatFullDate(*bond.FirstCoupon) +
                                      " is not a whole number of coupon periods before the " +
                                      (bond.LastCoupon ? "last coupon date " : "maturity date ") +
                                      FormatFullDate(anchorSerial));
    }
  }

  OddPeriod last{1, 0, 0, 0};
  if (bond.LastCoupon) last = MeasureLastPeriod(anchor, monthsApart, maturity, valued, basis, periodsPerYear);
  if (bond.LastCoupon && bond.ValuationDate >= *bond.LastCoupon) {
    return Given(PaymentPlan{1, last.ToNext, coupon * last.Length, coupon, coupon, 1, bond.Redemption,
                             coupon * last.Accrued});
  }
  const int lastPayments = bond.LastCoupon ? 1 : 0;
  if (bond.FirstCoupon && bond.ValuationDate < *bond.FirstCoupon) {
    const OddPeriod odd =
        MeasureFirstPeriod(calendar, firstIndex, DateOf(*bond.IssueDate), valued, basis, periodsPerYear);
    return Given(PaymentPlan{1 + firstIndex + lastPayments,
                             static_cast<long double>(odd.WholeAfter) + odd.ToNext, coupon * odd.Length,
                             coupon, coupon * last.Length, last.Length, bond.Redemption,
                             coupon * odd.Accrued});
  }
  // Regular periods from the valuation date to the last regular coupon date.
  MarketBond regular = bond;
  regular.MaturityDate = anchorSerial;
  const MarketOutcome<CouponDays> days = FindCouponDays(regular);
  if (!days.Value) return Refusal<PaymentPlan>(days.Failed, days.Failure);
  PaymentPlan plan = RegularPlan(*days.Value, coupon, bond.Redemption);
  plan.Payments += lastPayments;
  plan.LastCoupon = coupon * last.Length;
  plan.LastGap = last.Length;
  return Given(plan);
}

std::string Name(PriceKind kind) { return kind == PriceKind::Clean ? "clean" : "dirty"; }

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

}  // namespace

MarketOutcome<CouponDays> FindCouponDays(const MarketBond& bond) {
  switch (bond.Frequency) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 12:
      break;
    default:
      return Refusal<CouponDays>(
          MarketInput::Frequency,
          std::to_string(bond.Frequency) +
              " coupons a year do not fall a whole number of months apart: the market's method takes 1, 2, "
              "3, 4, 6 or 12, or 0 for a zero-coupon bond");
  }
  if (bond.Basis < 0 || bond.Basis > 4) {
    return Refusal<CouponDays>(MarketInput::Basis,
                               std::to_string(bond.Basis) +
                                   " is not a basis: 0 US 30/360, 1 actual/actual, 2 actual/360, 3 "
                                   "actual/365, 4 European 30/360");
  }
  for (const double serial : {bond.MaturityDate, bond.ValuationDate}) {
    if (!(serial >= FirstSerial && serial <= LastSerial)) {
      return Refusal<CouponDays>(MarketInput::Maturity, "the dates must lie in the years 1 to 9999");
    }
  }
  if (!(bond.MaturityDate > bond.ValuationDate)) {
    return Refusal<CouponDays>(MarketInput::Maturity,
                               "the maturity date " + FormatFullDate(bond.MaturityDate) +
                                   " is not after the valuation date " + FormatFullDate(bond.ValuationDate));
  }

  const int periodsPerYear = PeriodsPerYear(bond);
  const year_month_day maturity = DateOf(bond.MaturityDate);
  const year_month_day valued = DateOf(bond.ValuationDate);
  const CouponCalendar calendar{maturity, 12 / periodsPerYear, IsLastOfMonth(maturity)};
  const int monthsLeft = (Year(maturity) - Year(valued)) * 12 + Month(maturity) - Month(valued);
  // As many whole periods back as fit in the months between lands in the valuation date's month
  // or later; the period the date falls in starts there or one period further back.
  int back = monthsLeft / calendar.MonthsApart > 1 ? monthsLeft / calendar.MonthsApart : 1;
  while (sys_days{calendar.Back(back)} > sys_days{valued}) ++back;
  const year_month_day previous = calendar.Back(back);
  const year_month_day next = calendar.Back(back - 1);

  CouponDays days{};
  days.PreviousCoupon = SerialOf(sys_days{previous});
  days.NextCoupon = SerialOf(sys_days{next});
  days.CouponsLeft = back;
  const auto basis = static_cast<DayBasis>(bond.Basis);
  const long double perYear = static_cast<long double>(periodsPerYear);
  const long double actualToNext = days.NextCoupon - bond.ValuationDate;
  switch (basis) {
    case DayBasis::UsThirty360:
    case DayBasis::EuropeanThirty360:
      // 30/360 counts from the previous coupon date and keeps the period whole: DSC = E - A. From
      // the last of February the days accrued can count more than the period (European 30/360 to
      // the 30th of August, 182 of 180): the next coupon is then due at once, never in the past.
      days.E = 360 / perYear;
      days.A = Thirty360Days(previous, valued, basis);
      days.DSC = std::fmax(days.E - days.A, 0.0L);
      break;
    case DayBasis::ActualActual:
      days.E = days.NextCoupon - days.PreviousCoupon;
      days.A = bond.ValuationDate - days.PreviousCoupon;
      days.DSC = actualToNext;
      break;
    case DayBasis::Actual360:
    case DayBasis::Actual365:
      days.E = (basis == DayBasis::Actual360 ? 360 : 365) / perYear;
      days.A = bond.ValuationDate - days.PreviousCoupon;
      days.DSC = actualToNext;
      break;
  }
  return Given(days);
}

MarketOutcome<MarketPrices> MarketPrice(const MarketBond& bond, long double yieldPercent) {
  const MarketOutcome<PaymentPlan> found = PlanPayments(bond);
  if (!found.Value) return Refusal<MarketPrices>(found.Failed, found.Failure);
  const PaymentPlan& plan = *found.Value;
  const int periodsPerYear = PeriodsPerYear(bond);
  const std::string noPrice = NoPriceAt(plan, periodsPerYear, yieldPercent);
  if (!noPrice.empty()) return Refusal<MarketPrices>(MarketInput::Quote, noPrice);
  const long double ratePerPeriod = yieldPercent / 100 / static_cast<long double>(periodsPerYear);
  const long double scale = bond.ParValue / 100;
  const long double dirty = DirtyPer100(plan, ratePerPeriod) * scale;
  const long double accrued = plan.Accrued * scale;
  return Given(MarketPrices{dirty - accrued, accrued, dirty});
}

MarketOutcome<MarketRisk> MarketRiskAt(const MarketBond& bond, long double yieldPercent) {
  const MarketOutcome<PaymentPlan> found = PlanPayments(bond);
  if (!found.Value) return Refusal<MarketRisk>(found.Failed, found.Failure);
  const long double perYear = static_cast<long double>(PeriodsPerYear(bond));
  if (!(yieldPercent > -100 * perYear)) {
    return Refusal<MarketRisk>(MarketInput::Quote, "a market rate of " + FormatDisplay(yieldPercent) +
                                                       " gives no duration: the rate must be above " +
                                                       FormatDisplay(-100 * perYear));
  }
  const long double growth = 1 + yieldPercent / 100 / perYear;
  const CashFlowSums sums = SumCashFlows(*found.Value, std::log(growth));
  const long double duration = sums.ByTime / sums.Value / perYear;
  const long double convexity = sums.ByTimeSquared / sums.Value / (perYear * perYear) / (growth * growth);
  return Given(MarketRisk{duration, duration / growth, convexity});
}

MarketOutcome<long double> MarketYield(const MarketBond& bond, PriceKind kind, long double price) {
  const MarketOutcome<PaymentPlan> found = PlanPayments(bond);
  if (!found.Value) return Refusal<long double>(found.Failed, found.Failure);
  const PaymentPlan& plan = *found.Value;
  if (bond.ParValue == 0) {
    return Refusal<long double>(
        MarketInput::Quote, "the " + Name(kind) + " price is 0 at every market rate, so it tells no rate");
  }
  const long double accrued = plan.Accrued;
  const long double dirty = price * 100 / bond.ParValue + (kind == PriceKind::Clean ? accrued : 0);
  // Every cash flow is positive, so only a dirty price above 0 has a yield.
  if (!(dirty > 0 && std::isfinite(dirty))) {
    const long double floor = kind == PriceKind::Clean ? -accrued * bond.ParValue / 100 : 0;
    return Refusal<long double>(MarketInput::Quote, "no market rate gives " + FormatDisplay(price) +
                                                        ": the " + Name(kind) + " price is above " +
                                                        FormatDisplay(floor) + " at every rate");
  }
  const int periodsPerYear = PeriodsPerYear(bond);
  const long double perYear = static_cast<long double>(periodsPerYear);
  if (plan.Payments == 1) {
    // The spreadsheet's closed form: the simple interest that takes the price to the last payment.
    const long double paid = plan.Redemption + plan.FirstCoupon;
    if (plan.FirstTime == 0) {
      const long double only = (paid - (kind == PriceKind::Clean ? accrued : 0)) * bond.ParValue / 100;
      return Refusal<long double>(MarketInput::Quote, "the " + Name(kind) + " price is " +
                                                          FormatDisplay(only) +
                                                          " at every market rate, so it tells no rate");
    }
    return Given((paid / dirty - 1) / plan.FirstTime * perYear * 100);
  }
  const std::optional<long double> yield = SolveByNewton(plan, periodsPerYear, dirty);
  if (!yield) {
    return Refusal<long double>(MarketInput::Quote, "no market rate was found for " + FormatDisplay(price));
  }
  return Given(*yield);
}

std::string DroppedCoupon(const MarketBond& bond) {
  if (bond.Frequency != 0 || !(bond.CouponRate > 0)) return {};
  return "frequency 0 is a zero-coupon bond; a coupon needs 1, 2, 3, 4, 6 or 12";
}

}  // namespace parvion
