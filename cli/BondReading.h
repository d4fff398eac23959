// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Pricing.h"
#include "Result.h"

namespace parvion {

// One bond's texts, exactly as given, by the input each names (Quote the market rate, the discount
// rate or the price). An empty ValuationDate, Method, Basis or Security means the run's; an empty
// Issue, FirstCoupon or LastCoupon no odd period; an empty Redemption par; empty Calls none.
using BondTexts = std::array<std::string_view, InputCount>;

struct RunDates {
  double ValuationDate;  // the run's: --as-of, or today
  // The year two-digit and missing years are read around: the clock's, unless the valuation date
  // is given (--as-of; a row's as_of for the row's other dates): then its year, so that the same
  // text is the same date on every machine, in every time zone, at every hour. Found once a run.
  int YearAround;
};

// What the run asks of every bond: the method and basis of those that name none, and the figures
// beside the prices or the rate; the kind of security of those that name none.
struct RunChoice {
  PricingChoice Pricing;
  WantedFigures Wanted;
  Security Kind = Security::Bond;
};

// The method from its name, in any case: estimate or market.
std::optional<PricingMethod> ReadMethod(std::string_view text);
// Why a method's or a basis' text names none.
Refusal UnknownMethod(std::string_view text);
Refusal UnknownBasis(std::string_view text);
// The kind of security from its name, in any case: bond, discount or at-maturity; and why a text
// names none.
std::optional<Security> ReadSecurity(std::string_view text);
Refusal UnknownSecurity(std::string_view text);
// The kind the texts name, or the run's where they name none.
Result<Security> SecurityOf(const BondTexts& texts, const RunChoice& run);

// Reads the texts into a request by the tool's rules for what a user may give, each text as a
// whole: refusing what the window would correct (a negative par, a rate outside 0 to 100, a
// frequency outside 0 to 12, a maturity before the valuation date), a text that belongs to
// another kind of security than the bond's (a method aside, which only a bond reads), and naming
// the text that failed. Calls are read as DATE@PRICE, separated by ';'. The market's method takes
// any rate; what it cannot price is the core's to refuse.
Result<PricingRequest> ReadRequest(const BondTexts& texts, QuoteKind quote, const RunDates& dates,
                                   const RunChoice& run);

}  // namespace parvion
