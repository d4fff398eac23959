// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cmath>

#include "DayBasis.h"

namespace parvion {

// The day counts of each basis. Inline: the coupon schedule counts with them in its loops, for
// every bond of a file. A basis added to DayBasis needs its case in each switch, which the compiler
// asks for.

// Calendar helpers of the day counts and the coupon schedule.
inline int Day(const std::chrono::year_month_day& date) { return static_cast<int>(unsigned{date.day()}); }
inline int Month(const std::chrono::year_month_day& date) { return static_cast<int>(unsigned{date.month()}); }
inline int Year(const std::chrono::year_month_day& date) { return static_cast<int>(date.year()); }
inline std::chrono::day LastDay(std::chrono::year y, std::chrono::month m) {
  return std::chrono::year_month_day_last{y, std::chrono::month_day_last{m}}.day();
}
inline bool IsLastOfMonth(const std::chrono::year_month_day& date) {
  return date.day() == LastDay(date.year(), date.month());
}
inline long double CalendarDays(const std::chrono::year_month_day& from,
                                const std::chrono::year_month_day& to) {
  return static_cast<long double>((std::chrono::sys_days{to} - std::chrono::sys_days{from}).count());
}

// 30/360 as the US (NASD) rule or the European one counts it.
inline int Thirty360Days(const std::chrono::year_month_day& from, const std::chrono::year_month_day& to,
                         DayBasis basis) {
  const auto lastOfFebruary = [](const std::chrono::year_month_day& date) {
    return date.month() == std::chrono::February && IsLastOfMonth(date);
  };
  int fromDay = Day(from);
  int toDay = Day(to);
  if (basis == DayBasis::UsThirty360) {
    if (lastOfFebruary(from) && lastOfFebruary(to)) toDay = 30;
    if (lastOfFebruary(from)) fromDay = 30;
    if (toDay == 31 && fromDay >= 30) toDay = 30;
    if (fromDay == 31) fromDay = 30;
  } else {
    if (fromDay == 31) fromDay = 30;
    if (toDay == 31) toDay = 30;
  }
  return 360 * (Year(to) - Year(from)) + 30 * (Month(to) - Month(from)) + toDay - fromDay;
}

// Days from one date to another as the basis counts them: 30/360 by its month-end rules, the
// others by the calendar.
inline long double DaysBetween(const std::chrono::year_month_day& from, const std::chrono::year_month_day& to,
                               DayBasis basis) {
  switch (basis) {
    case DayBasis::UsThirty360:
    case DayBasis::EuropeanThirty360:
      return Thirty360Days(from, to, basis);
    case DayBasis::ActualActual:
    case DayBasis::Actual360:
    case DayBasis::Actual365:
      break;
  }
  return CalendarDays(from, to);
}

// The days a whole coupon period from `start` to `end` counts, with `periodsPerYear` of them a year:
// actual/actual its calendar days, the others their year's days over the periods.
inline long double PeriodDays(const std::chrono::year_month_day& start,
                              const std::chrono::year_month_day& end, DayBasis basis, int periodsPerYear) {
  const long double perYear = static_cast<long double>(periodsPerYear);
  switch (basis) {
    case DayBasis::ActualActual:
      return CalendarDays(start, end);
    case DayBasis::Actual365:
      return 365 / perYear;
    case DayBasis::UsThirty360:
    case DayBasis::Actual360:
    case DayBasis::EuropeanThirty360:
      break;
  }
  return 360 / perYear;
}

// Actual/actual years from one date to a later one, as the spreadsheet's YEARFRAC counts them:
// within a year of each other, the days over 366 where both lie in one leap year or a 29 February
// falls between them, else over 365; farther apart, over the average length of the calendar years
// they touch.
inline long double ActualYears(const std::chrono::year_month_day& from,
                               const std::chrono::year_month_day& to) {
  using std::chrono::February;
  using std::chrono::year;
  const long double days = CalendarDays(from, to);
  const int first = Year(from);
  const int last = Year(to);
  const bool withinAYear =
      first == last ||
      (last == first + 1 && (Month(from) > Month(to) || (Month(from) == Month(to) && Day(from) >= Day(to))));
  if (withinAYear) {
    const auto leapDayBetween = [&](int y) {
      const std::chrono::year_month_day leapDay{year{y}, February, std::chrono::day{29}};
      return year{y}.is_leap() && std::chrono::sys_days{from} <= std::chrono::sys_days{leapDay} &&
             std::chrono::sys_days{leapDay} <= std::chrono::sys_days{to};
    };
    const bool leap =
        (first == last && year{first}.is_leap()) || leapDayBetween(first) || leapDayBetween(last);
    return days / (leap ? 366 : 365);
  }
  const long double yearsDays = CalendarDays(year{first} / 1 / 1, year{last + 1} / 1 / 1);
  return days / (yearsDays / static_cast<long double>(last - first + 1));
}

// The years from one date to a later one in the basis, as the spreadsheet's YEARFRAC and the
// money-market functions count them: 30/360 days over 360, actual days over 360 or 365, and
// actual/actual by ActualYears.
inline long double YearFraction(const std::chrono::year_month_day& from,
                                const std::chrono::year_month_day& to, DayBasis basis) {
  switch (basis) {
    case DayBasis::UsThirty360:
    case DayBasis::EuropeanThirty360:
    case DayBasis::Actual360:
      return DaysBetween(from, to, basis) / 360;
    case DayBasis::Actual365:
      return CalendarDays(from, to) / 365;
    case DayBasis::ActualActual:
      break;
  }
  return ActualYears(from, to);
}

// The coupon period a valuation date falls in, counted in a basis.
struct CouponPeriodDays {
  long double A;    // days from the previous coupon date to the valuation date
  long double DSC;  // days from the valuation date to the next coupon date
  long double E;    // days in the coupon period
};

inline CouponPeriodDays CountCouponPeriod(const std::chrono::year_month_day& previous,
                                          const std::chrono::year_month_day& next,
                                          const std::chrono::year_month_day& valued, DayBasis basis,
                                          int periodsPerYear) {
  CouponPeriodDays days{};
  days.E = PeriodDays(previous, next, basis, periodsPerYear);
  switch (basis) {
    case DayBasis::UsThirty360:
    case DayBasis::EuropeanThirty360:
      // 30/360 counts from the previous coupon date and keeps the period whole: DSC = E - A. From
      // the last of February the days accrued can count more than the period (European 30/360 to
      // the 30th of August, 182 of 180): the next coupon is then due at once, never in the past.
      days.A = Thirty360Days(previous, valued, basis);
      days.DSC = std::fmax(days.E - days.A, 0.0L);
      break;
    case DayBasis::ActualActual:
    case DayBasis::Actual360:
    case DayBasis::Actual365:
      days.A = CalendarDays(previous, valued);
      days.DSC = CalendarDays(valued, next);
      break;
  }
  return days;
}

}  // namespace parvion
