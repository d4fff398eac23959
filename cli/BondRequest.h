#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Valuation.h"

namespace parvion {

// What a request gives beside the bond: the market rate to price at, or a price to find it for.
enum class Quote { MarketRate, CleanPrice, DirtyPrice };

// The inputs of a request, by where they come from: an option or a CSV column.
enum class Field { Par, Coupon, Frequency, Maturity, Quote, AsOf };

// One bond as text, exactly as given. An empty AsOf means the run's valuation date.
struct BondTexts {
  std::string_view Par;
  std::string_view Coupon;
  std::string_view Frequency;
  std::string_view Maturity;
  std::string_view Quote;
  std::string_view AsOf;
};

struct RunDates {
  double ValuationDate;  // the run's: --as-of, or today
  int CurrentYear;       // decides two-digit years, as in the window
};

struct Answer {
  BondResults Prices{};        // when the quote is the market rate
  long double MarketRate = 0;  // when the quote is a price
  std::optional<Field> Failed;
  std::string Reason;        // why Failed, naming the text that failed
  bool NoRateGives = false;  // the inputs were good, but no market rate gives the price
};

// Reads the texts by the program's own rules, each as a whole, refuses what the window would
// correct (a negative par, a rate outside 0..100, a frequency outside 0..12, a maturity before
// the valuation date), then prices the bond or finds the market rate for the price.
Answer Evaluate(const BondTexts& texts, Quote quote, const RunDates& dates);

}  // namespace parvion
