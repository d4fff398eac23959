// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include "DayBasis.h"

namespace parvion {

// What a bond pays and when, as its holder reads it off the bond.
struct BondTerms {
  long double ParValue = 0;    // dollars; every result is for this par
  long double CouponRate = 0;  // percent per year
  int Frequency = 0;           // coupons a year; 0 a zero-coupon bond
  double MaturityDate = 0;     // day serial
  // Repaid at maturity per 100 of par: a call price, with a call date as the maturity. The estimate
  // repays par alone.
  long double Redemption = 100;
  // An odd first period: interest accrues from the issue date, and the first coupon, paid on its
  // date, is scaled to the period's length. Both dates or neither. The market's method alone.
  std::optional<double> IssueDate{};
  std::optional<double> FirstCoupon{};
  // An odd last period, from the last regular coupon date to maturity. The market's method alone.
  std::optional<double> LastCoupon{};
};

// The bond as the market's method values it: on a day-count basis, as of a valuation date.
struct MarketBond {
  BondTerms Terms;
  DayBasis Basis = DefaultDayBasis;
  double ValuationDate = 0;  // day serial, before the maturity date
};

enum class PriceKind { Clean, Dirty };
constexpr std::string_view Name(PriceKind kind) { return kind == PriceKind::Clean ? "clean" : "dirty"; }

// What the bond is priced from: the market rate (the yield, percent per year), or a clean or
// dirty price in dollars, from which the rate is found.
enum class QuoteKind { MarketRate, CleanPrice, DirtyPrice };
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

// The market's risk figures at a yield compounded f times a year.
struct RiskFigures {
  long double Duration;          // Macaulay, in years
  long double ModifiedDuration;  // Duration / (1 + y / f), in years
  long double Convexity;         // in years squared
};

}  // namespace parvion
