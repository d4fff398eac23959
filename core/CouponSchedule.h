// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>

#include "Bond.h"
#include "DayCount.h"
#include "Result.h"

namespace parvion {

// The market's method, as the spreadsheet bond functions define it: coupon dates run back from
// maturity (or from the last regular coupon date), the coupon period the valuation date falls in
// is measured in the days of a day-count basis, and every cash flow is discounted for its own time.
// Pure, no state. This file holds the schedule: the coupon dates and the periods between them.

// Coupons a year: a zero-coupon bond keeps the half-yearly periods it is counted in.
inline int PeriodsPerYear(const BondTerms& bond) { return bond.Frequency == 0 ? 2 : bond.Frequency; }

// Coupon dates fall every MonthsApart months back from an anchor date (maturity, or the last
// regular coupon date), on the anchor's day of the month, or the month's last day where it has
// fewer days. An anchor on a month's last day keeps every coupon on a last day.
struct CouponCalendar {
  std::chrono::year_month_day Anchor;
  int MonthsApart;
  bool EndOfMonth;
  std::chrono::day CouponDay;  // the day of the month the coupons fall on where the month has it

  static CouponCalendar From(const std::chrono::year_month_day& anchor, int periodsPerYear) {
    return CouponCalendar{anchor, 12 / periodsPerYear, IsLastOfMonth(anchor), anchor.day()};
  }
  // The date `periods` periods before the anchor; after it for a negative count.
  std::chrono::year_month_day Back(int periods) const {
    using std::chrono::month;
    using std::chrono::year;
    const int months = Year(Anchor) * 12 + Month(Anchor) - 1 - periods * MonthsApart;
    const int wholeYears = months >= 0 ? months / 12 : (months - 11) / 12;
    const year y{wholeYears};
    const month m{static_cast<unsigned>(months - wholeYears * 12 + 1)};
    // Every month has 28 days: only a later coupon day needs the month's last.
    if (!EndOfMonth && CouponDay <= std::chrono::day{28}) return std::chrono::year_month_day{y, m, CouponDay};
    const std::chrono::day last = LastDay(y, m);
    return std::chrono::year_month_day{y, m, EndOfMonth || CouponDay > last ? last : CouponDay};
  }
  // The same coupon dates, anchored `periods` periods back: a bond's, cut short at a call.
  CouponCalendar MovedBack(int periods) const {
    return CouponCalendar{Back(periods), MonthsApart, EndOfMonth, CouponDay};
  }
  // The last coupon date on or before a date before the anchor, and how many periods back it is:
  // 1 or more.
  struct Coupon {
    int Back;
    std::chrono::year_month_day Date;
  };
  Coupon OnOrBefore(const std::chrono::year_month_day& date) const {
    const int months = (Year(Anchor) - Year(date)) * 12 + Month(Anchor) - Month(date);
    // As many whole periods back as fit in the months between lands in the date's month or later;
    // the period the date falls in starts there or one period further back.
    Coupon found{months / MonthsApart > 1 ? months / MonthsApart : 1, {}};
    while ((found.Date = Back(found.Back)) > date) ++found.Back;
    return found;
  }
};

// The coupon period the valuation date falls in, counted in the bond's basis.
struct CouponDays {
  double PreviousCoupon;  // on or before the valuation date
  double NextCoupon;      // after the valuation date
  int CouponsLeft;        // coupons due after the valuation date, the last at maturity
  long double A;          // days from the previous coupon date to the valuation date
  long double DSC;        // days from the valuation date to the next coupon date
  long double E;          // days in the coupon period
};

// Why a security cannot be valued on its dates: dates outside the years 1 to 9999, or a maturity
// on or before the valuation date; nothing when it can.
std::optional<Refusal> MaturityFault(double maturity, double valuationDate);

// Why a bond has no coupon schedule: a frequency other than 0, 1, 2, 3, 4, 6 or 12, or what
// MaturityFault refuses; nothing when it has one.
std::optional<Refusal> ScheduleFault(const MarketBond& bond);

// The coupon dates around the valuation date and the basis' day counts. Refuses what ScheduleFault
// refuses. The coupon dates run back from maturity: the odd-period dates are not read.
Result<CouponDays> FindCouponDays(const MarketBond& bond);
// The same on a calendar whose anchor is the maturity date, for dates FindCouponDays has passed.
CouponDays CountCouponDays(const MarketBond& bond, const CouponCalendar& calendar);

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
OddPeriod MeasureFirstPeriod(const CouponCalendar& calendar, int index,
                             const std::chrono::year_month_day& issue,
                             const std::chrono::year_month_day& valued, DayBasis basis, int periodsPerYear);

// The odd last period from the last coupon date to maturity; quasi-coupon dates run on from the
// last coupon date. Accrued and ToNext count from a valuation date after the last coupon.
OddPeriod MeasureLastPeriod(const CouponCalendar& calendar, const std::chrono::year_month_day& maturity,
                            const std::chrono::year_month_day& valued, DayBasis basis, int periodsPerYear);

// Why the odd-period dates describe no bond, naming the input at fault; nothing when they do: an
// issue date without a first coupon date or the reverse, dates outside the years 1 to 9999, an
// issue date not before the first coupon, a first or last coupon not before maturity, a first
// coupon after the last, a valuation date before the issue date.
std::optional<Refusal> OddDatesFault(const MarketBond& bond);

}  // namespace parvion
