// SPDX-License-Identifier: MIT
#include "MarketConvention.h"

#include <chrono>
#include <cmath>
#include <limits>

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

// Why a yield in percent gives the bond no price, or nothing when it gives one: the discount
// factor must stay finite and positive. With one coupon left it is 1 / (1 + DSC / E × r), which
// every rate gives when the last coupon is due at once (DSC 0).
std::string NoPriceAt(const CouponDays& days, int periodsPerYear, long double yieldPercent) {
  const long double perYear = 100.0L * static_cast<long double>(periodsPerYear);
  const long double toNext = days.DSC / days.E;
  const long double lowest = days.CouponsLeft > 1 ? -perYear
                             : toNext > 0         ? -perYear / toNext
                                                  : -std::numeric_limits<long double>::infinity();
  if (yieldPercent > lowest) return {};
  return "a market rate of " + FormatDisplay(yieldPercent) + " gives no price: the rate must be above " +
         FormatDisplay(lowest);
}

// The dirty price per 100 of par at a per-period rate: every cash flow discounted for its time
// in periods, DSC / E to the next coupon and one more for each after it. With one coupon left
// the spreadsheet's simple interest applies.
long double DirtyPer100(const CouponDays& days, long double coupon, long double ratePerPeriod) {
  const long double toNext = days.DSC / days.E;
  if (days.CouponsLeft == 1) return (100 + coupon) / (1 + toNext * ratePerPeriod);
  // The coupons as a geometric sum, in the logarithm of 1 + r so that a rate near 0 loses nothing.
  const long double logGrowth = std::log1p(ratePerPeriod);
  const long double count = static_cast<long double>(days.CouponsLeft);
  const long double annuity =
      logGrowth == 0 ? count : std::expm1(-count * logGrowth) / std::expm1(-logGrowth);
  return std::exp(-toNext * logGrowth) * (coupon * annuity + 100 * std::exp(-(count - 1) * logGrowth));
}

// Sums over the cash flows discounted at a compounded per-period rate: their present value, and
// that value weighted by each flow's time t in periods and by t × (t + 1).
struct CashFlowSums {
  long double Value = 0;
  long double ByTime = 0;
  long double ByTimeSquared = 0;
};

CashFlowSums SumCashFlows(const CouponDays& days, long double coupon, long double logGrowth) {
  const long double perPeriod = std::exp(-logGrowth);
  const long double toNext = days.DSC / days.E;
  long double discount = std::exp(-toNext * logGrowth);
  CashFlowSums sums;
  for (int k = 0; k < days.CouponsLeft; ++k) {
    const long double flow = k + 1 == days.CouponsLeft ? coupon + 100 : coupon;
    // A zero coupon adds nothing, even where an extreme rate makes the discount infinite.
    if (flow != 0) {
      const long double time = toNext + static_cast<long double>(k);
      const long double value = flow * discount;
      sums.Value += value;
      sums.ByTime += time * value;
      sums.ByTimeSquared += time * (time + 1) * value;
    }
    discount *= perPeriod;
  }
  return sums;
}

std::string Name(PriceKind kind) { return kind == PriceKind::Clean ? "clean" : "dirty"; }

// The yield with more than one coupon left, by Newton's method on the logarithm of the price
// against x = ln(1 + r). The logarithm of a sum of exponentials is convex, so from the second
// step on Newton's steps approach the root from one side; a bracket of the root catches any
// step that leaves it, and a cap bounds the steps whatever the input.
std::optional<long double> SolveByNewton(const CouponDays& days, long double coupon, int periodsPerYear,
                                         long double dirtyPer100) {
  const long double percentPerLog = 100.0L * static_cast<long double>(periodsPerYear);
  const auto yieldOf = [&](long double x) { return percentPerLog * std::expm1(x); };
  const long double target = std::log(dirtyPer100);
  // The usual first guess: the coupon and the pull to par, over the average of price and par.
  const long double periods = days.DSC / days.E + static_cast<long double>(days.CouponsLeft - 1);
  const long double guess = (coupon + (100 - dirtyPer100) / periods) / ((100 + dirtyPer100) / 2);
  long double x = std::log1p(std::fmax(guess, -0.5L));
  long double below = -std::numeric_limits<long double>::infinity();  // the price is higher there
  long double above = std::numeric_limits<long double>::infinity();   // the price is lower there
  long double widen = 1;
  for (int step = 0; step < 200; ++step) {
    const CashFlowSums sums = SumCashFlows(days, coupon, x);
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
  const MarketOutcome<CouponDays> found = FindCouponDays(bond);
  if (!found.Value) return Refusal<MarketPrices>(found.Failed, found.Failure);
  const CouponDays& days = *found.Value;
  const int periodsPerYear = PeriodsPerYear(bond);
  const std::string noPrice = NoPriceAt(days, periodsPerYear, yieldPercent);
  if (!noPrice.empty()) return Refusal<MarketPrices>(MarketInput::Quote, noPrice);
  const long double coupon = CouponPer100(bond);
  const long double ratePerPeriod = yieldPercent / 100 / static_cast<long double>(periodsPerYear);
  const long double scale = bond.ParValue / 100;
  const long double dirty = DirtyPer100(days, coupon, ratePerPeriod) * scale;
  const long double accrued = coupon * days.A / days.E * scale;
  return Given(MarketPrices{dirty - accrued, accrued, dirty});
}

MarketOutcome<MarketRisk> MarketRiskAt(const MarketBond& bond, long double yieldPercent) {
  const MarketOutcome<CouponDays> found = FindCouponDays(bond);
  if (!found.Value) return Refusal<MarketRisk>(found.Failed, found.Failure);
  const long double perYear = static_cast<long double>(PeriodsPerYear(bond));
  if (!(yieldPercent > -100 * perYear)) {
    return Refusal<MarketRisk>(MarketInput::Quote, "a market rate of " + FormatDisplay(yieldPercent) +
                                                       " gives no duration: the rate must be above " +
                                                       FormatDisplay(-100 * perYear));
  }
  const long double growth = 1 + yieldPercent / 100 / perYear;
  const CashFlowSums sums = SumCashFlows(*found.Value, CouponPer100(bond), std::log(growth));
  const long double duration = sums.ByTime / sums.Value / perYear;
  const long double convexity = sums.ByTimeSquared / sums.Value / (perYear * perYear) / (growth * growth);
  return Given(MarketRisk{duration, duration / growth, convexity});
}

MarketOutcome<long double> MarketYield(const MarketBond& bond, PriceKind kind, long double price) {
  const MarketOutcome<CouponDays> found = FindCouponDays(bond);
  if (!found.Value) return Refusal<long double>(found.Failed, found.Failure);
  const CouponDays& days = *found.Value;
  if (bond.ParValue == 0) {
    return Refusal<long double>(
        MarketInput::Quote, "the " + Name(kind) + " price is 0 at every market rate, so it tells no rate");
  }
  const long double coupon = CouponPer100(bond);
  const long double accrued = coupon * days.A / days.E;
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
  if (days.CouponsLeft == 1) {
    // The spreadsheet's closed form: the simple interest that takes the price to the last payment.
    if (days.DSC == 0) {
      const long double only =
          (100 + coupon - (kind == PriceKind::Clean ? accrued : 0)) * bond.ParValue / 100;
      return Refusal<long double>(MarketInput::Quote, "the " + Name(kind) + " price is " +
                                                          FormatDisplay(only) +
                                                          " at every market rate, so it tells no rate");
    }
    return Given(((100 + coupon) / dirty - 1) * (days.E / days.DSC) * perYear * 100);
  }
  const std::optional<long double> yield = SolveByNewton(days, coupon, periodsPerYear, dirty);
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
