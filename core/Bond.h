// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "DayBasis.h"

namespace parvion {

// What is priced: a coupon bond (a zero-coupon bond among them), discount paper (Treasury bills,
// commercial paper: bought below what it repays at maturity), or a note that pays its interest at
// maturity (a certificate of deposit).
enum class Security { Bond, Discount, AtMaturity };

struct SecurityRow {
  Security Kind;
  std::string_view Name;       // as the tool's --security and a file's security column name it
  std::string_view Described;  // in a sentence
};
inline constexpr SecurityRow Securities[] = {
    {Security::Bond, "bond", "a bond"},
    {Security::Discount, "discount", "discount paper"},
    {Security::AtMaturity, "at-maturity", "interest paid at maturity"},
};
static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(Securities); ++i) {
        if (static_cast<std::size_t>(Securities[i].Kind) != i) return false;
      }
      return std::size(Securities) == static_cast<std::size_t>(Security::AtMaturity) + 1;
    }(),
    "Securities lists every kind once, in the order of the enum");
constexpr const SecurityRow& RowOf(Security kind) { return Securities[static_cast<std::size_t>(kind)]; }

// A date before maturity on which the issuer may repay a bond, and what it then repays per 100 of par.
struct Call {
  double Date;  // day serial
  long double Price;
};

// What a bond pays and when, as its holder reads it off the bond.
struct BondTerms {
  long double ParValue = 0;    // dollars; every result is for this par
  long double CouponRate = 0;  // percent per year
  int Frequency = 0;           // coupons a year; 0 a zero-coupon bond
  double MaturityDate = 0;     // day serial
  // Repaid at maturity per 100 of par. The estimate repays par alone.
  long double Redemption = 100;
  // An odd first period: interest accrues from the issue date, and the first coupon, paid on its
  // date, is scaled to the period's length. Both dates or neither. The market's method alone.
  std::optional<double> IssueDate{};
  std::optional<double> FirstCoupon{};
  // An odd last period, from the last regular coupon date to maturity. The market's method alone.
  std::optional<double> LastCoupon{};
  // Discount paper has a par, a maturity and a redemption; interest at maturity a par, a coupon (its
  // rate), a maturity and the issue date it accrues from: neither has coupon periods.
  Security Kind = Security::Bond;
  // The dates the issuer may repay the bond early, in any order. The market's method alone.
  std::vector<Call> Calls{};
};

// The bond as the market's method values it: on a day-count basis, as of a valuation date.
struct MarketBond {
  BondTerms Terms;
  DayBasis Basis = DefaultDayBasis;
  double ValuationDate = 0;  // day serial, before the maturity date
};

enum class PriceKind { Clean, Dirty };
constexpr std::string_view Name(PriceKind kind) { return kind == PriceKind::Clean ? "clean" : "dirty"; }

// What the bond is priced from: the market rate (the yield, percent per year), discount paper's
// discount rate (percent per year), or a clean or dirty price in dollars, from which the rate is
// found.
enum class QuoteKind { MarketRate, CleanPrice, DirtyPrice, DiscountRate };
// The price a quote gives: clean or dirty.
constexpr PriceKind PriceKindOf(QuoteKind quote) {
  return quote == QuoteKind::CleanPrice ? PriceKind::Clean : PriceKind::Dirty;
}
struct Quote {
  QuoteKind Kind = QuoteKind::MarketRate;
  long double Value = 0;
};

// The prices of a bond, in dollars for its par.
struct BondResults {
  long double CleanPrice;
  long double AccruedInterest;
  long double DirtyPrice;  // CleanPrice + AccruedInterest
};

// The prices beside a clean or dirty price given: the accrued interest does not depend on the rate.
inline BondResults AroundThePrice(const Quote& given, long double accrued) {
  return given.Kind == QuoteKind::CleanPrice ? BondResults{.CleanPrice = given.Value,
                                                           .AccruedInterest = accrued,
                                                           .DirtyPrice = given.Value + accrued}
                                             : BondResults{.CleanPrice = given.Value - accrued,
                                                           .AccruedInterest = accrued,
                                                           .DirtyPrice = given.Value};
}

// The market's risk figures at a yield compounded f times a year.
struct RiskFigures {
  long double Duration;          // Macaulay, in years
  long double ModifiedDuration;  // Duration / (1 + y / f), in years
  long double Convexity;         // in years squared
};

}  // namespace parvion
