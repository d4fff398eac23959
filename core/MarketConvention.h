// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "RateSolver.h"

namespace parvion {

// The market's method for a bond, as the spreadsheet bond functions define it: coupon dates run
// back from maturity, the coupon period the valuation date falls in is measured in the days of a
// day-count basis, and every cash flow is discounted for its own time. Pure, no state.

// Day-count bases, numbered as the spreadsheet bond functions number them.
enum class DayBasis : int {
  UsThirty360 = 0,        // US (NASD) 30/360
  ActualActual = 1,       // actual/actual
  Actual360 = 2,          // actual/360
  Actual365 = 3,          // actual/365
  EuropeanThirty360 = 4,  // European 30/360
};

struct MarketBond {
  long double ParValue;    // dollars; results are for this par, the formulas' 100 scaled to it
  long double CouponRate;  // percent per year; ignored for a zero-coupon bond
  int Frequency;           // 1, 2, 3, 4, 6 or 12; 0 a zero-coupon bond on a half-yearly schedule
  int Basis;               // a DayBasis, 0 to 4
  double MaturityDate;     // day serial
  double ValuationDate;    // day serial, before the maturity date
  // Repaid at maturity per 100 of par: a call price, with a call date as the maturity.
  long double Redemption = 100;
  // An odd first period: interest accrues from the issue date, and the first coupon, paid on its
  // date, is scaled to the period's length. Both dates or neither.
  std::optional<double> IssueDate{};
  std::optional<double> FirstCoupon{};
  // An odd last period, from the last regular coupon date to maturity.
  std::optional<double> LastCoupon{};
};

// The input a refusal is about: the frequency or basis the method cannot use, a maturity not
// after the valuation date, the yield or price given, a redemption not above 0, or odd-period
// dates that describe no bond.
enum class MarketInput { Frequency, Basis, Maturity, Quote, Redemption, Issue, FirstCoupon, LastCoupon };

// A result, or why there is none.
template <typename T>
struct MarketOutcome {
  std::optional<T> Value;
  MarketInput Failed = MarketInput::Quote;  // when there is no Value
  std::string Failure;                      // when there is no Value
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

struct MarketPrices {
  long double CleanPrice;
  long double AccruedInterest;  // par × coupon / f × A / E
  long double DirtyPrice;
};

struct MarketRisk {
  long double Duration;          // Macaulay, in years
  long double ModifiedDuration;  // Duration / (1 + y / f), in years
  long double Convexity;         // in years squared, for a yield compounded f times a year
};

// The coupon dates around the valuation date and the basis' day counts. Refuses a frequency
// other than 0, 1, 2, 3, 4, 6 or 12, a basis outside 0 to 4, and a maturity on or before the
// valuation date. The coupon dates run back from maturity: the odd-period dates are not read.
MarketOutcome<CouponDays> FindCouponDays(const MarketBond& bond);

// Every function below reads the whole bond: its redemption and odd periods too. An odd period
// follows the spreadsheet's odd-period functions: a long one is counted in quasi-coupon periods,
// each in its own length. Refuses an issue date without a first coupon date or the reverse, an
// issue date not before the first coupon, a first or last coupon not before maturity, a first
// coupon after the last or off the coupon dates, a valuation date before the issue date, and a
// redemption not above 0.

// Prices at a yield in percent per year, compounded f times a year (simple interest when one
// payment is left). Refuses a yield at or below the one that makes the discount factor infinite.
MarketOutcome<MarketPrices> MarketPrice(const MarketBond& bond, long double yieldPercent);

// Durations and convexity at a yield in percent per year, compounded f times a year.
MarketOutcome<MarketRisk> MarketRiskAt(const MarketBond& bond, long double yieldPercent);

// The largest distance, in percentage points, between the yield returned and the yield at which
// the bond has the price asked for.
constexpr long double YieldTolerance = 1e-10L;

// The yield in percent per year at which the bond's clean or dirty price is `price`: in closed
// form with one coupon left, otherwise by safeguarded Newton steps, a bounded number of them.
// Every dirty price above 0 has one; a price the yield cannot change is refused.
MarketOutcome<long double> MarketYield(const MarketBond& bond, PriceKind kind, long double price);

// Why a bond would lose its coupon: frequency 0, which the functions above price as a zero-coupon
// bond, with a coupon rate above 0. Empty for any other bond. Whoever takes a bond from a user
// refuses it with this reason rather than price it without its coupon.
std::string DroppedCoupon(const MarketBond& bond);

}  // namespace parvion
