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
