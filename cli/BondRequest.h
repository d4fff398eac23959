// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Valuation.h"

namespace parvion {

// What a request gives beside the bond: the market rate to price at, or a price to find it for.
enum class Quote { MarketRate, CleanPrice, DirtyPrice };

// The inputs of a request, by where they come from: an option or a CSV column.
enum class Field {
  Par,
  Coupon,
  Frequency,
  Maturity,
  Quote,
  AsOf,
  Method,
  Basis,
  Issue,
  FirstCoupon,
  LastCoupon,
  Redemption
};

// The calculator's estimate, or the market's convention (coupon dates and a day-count basis).
enum class PricingMethod { Estimate, Market };

// One bond as text, exactly as given. An empty AsOf, Method or Basis means the run's; an empty
// Issue, FirstCoupon or LastCoupon no odd period; an empty Redemption par.
struct BondTexts {
  std::string_view Par;
  std::string_view Coupon;
  std::string_view Frequency;
  std::string_view Maturity;
  std::string_view Quote;
  std::string_view AsOf;
  std::string_view Method;
  std::string_view Basis;
  std::string_view Issue{};
  std::string_view FirstCoupon{};
  std::string_view LastCoupon{};
  std::string_view Redemption{};
};

// What the run gives every bond that does not say otherwise.
struct MethodChoice {
  PricingMethod Method = PricingMethod::Estimate;
  int Basis = 1;      // actual/actual
  bool Risk = false;  // duration, modified duration and convexity too; the market's method only
};

// A method or a basis read from its text, or why it is none.
struct MethodReading {
  std::optional<PricingMethod> Value;
  std::string Failure;
};
struct BasisReading {
  std::optional<int> Value;
  std::string Failure;
};
MethodReading ReadMethod(std::string_view text);
BasisReading ReadBasis(std::string_view text);

struct RunDates {
  double ValuationDate;  // the run's: --as-of, or today
  int CurrentYear;       // decides two-digit years, as in the window
};

// Duration and modified duration in years, convexity in years squared.
struct RiskFigures {
  long double Duration = 0;
  long double ModifiedDuration = 0;
  long double Convexity = 0;
};

struct Answer {
  BondResults Prices{};        // when the quote is the market rate
  long double MarketRate = 0;  // when the quote is a price
  RiskFigures Risk{};          // when the choice asks for them
  std::optional<Field> Failed;
  std::string Reason;        // why Failed, naming the text that failed
  bool NoRateGives = false;  // the inputs were good, but no market rate gives the price
};

// Reads the texts by the program's own rules, each as a whole, refuses what the window would
// correct (a negative par, a rate outside 0..100, a frequency outside 0..12, a maturity before
// the valuation date), then prices the bond or finds the market rate for the price by the
// method the texts or the choice name. The market's method takes any rate that gives a price,
// and refuses what it cannot count: a frequency that is no whole number of months, a maturity
// on the valuation date, odd-period dates that describe no bond, a redemption not above 0. Odd
// periods and a redemption other than par are the market's method's alone.
Answer Evaluate(const BondTexts& texts, Quote quote, const RunDates& dates, const MethodChoice& choice = {});

}  // namespace parvion
