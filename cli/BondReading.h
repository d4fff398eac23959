// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Pricing.h"
#include "Result.h"

namespace parvion {

// One bond's texts, exactly as given, by the input each names (Quote the market rate or price).
// An empty ValuationDate, Method or Basis means the run's; an empty Issue, FirstCoupon or LastCoupon
// no odd period; an empty Redemption par.
using BondTexts = std::array<std::string_view, InputCount>;

struct RunDates {
  double ValuationDate;  // the run's: --as-of, or today
  int CurrentYear;       // decides two-digit years, as in the window
};

// What the run asks of every bond: the method and basis of those that name none, and the figures
// beside the prices or the rate.
struct RunChoice {
  PricingChoice Pricing;
  WantedFigures Wanted;
};

// The method from its name, in any case: estimate or market.
std::optional<PricingMethod> ReadMethod(std::string_view text);
// Why a method's or a basis' text names none.
Refusal UnknownMethod(std::string_view text);
Refusal UnknownBasis(std::string_view text);

// Reads the texts into a request by the tool's rules for what a user may give, each text as a
// whole: refusing what the window would correct (a negative par, a rate outside 0 to 100, a
// frequency outside 0 to 12, a maturity before the valuation date) and naming the text that
// failed. The market's method takes any rate; what it cannot price is the core's to refuse.
Result<PricingRequest> ReadRequest(const BondTexts& texts, QuoteKind quote, const RunDates& dates,
                                   const RunChoice& run);

}  // namespace parvion
