// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CsvHeader.h"
#include "Figures.h"
#include "Pricing.h"
#include "Result.h"

namespace parvion {

// The columns of a file of bonds that are read: one per input, the quote's three apart.
struct InputColumn {
  std::string_view Name;
  Input Read;
  bool Required;
};
inline constexpr InputColumn InputColumns[] = {{"par", Input::Par, true},
                                               {"coupon", Input::Coupon, true},
                                               {"frequency", Input::Frequency, true},
                                               {"maturity", Input::Maturity, true},
                                               {"as_of", Input::ValuationDate, false},
                                               {"method", Input::Method, false},
                                               {"basis", Input::Basis, false},
                                               {"issue", Input::Issue, false},
                                               {"first_coupon", Input::FirstCoupon, false},
                                               {"last_coupon", Input::LastCoupon, false},
                                               {"redemption", Input::Redemption, false}};

// The name of a column of the quote: the market rate, or a price for which it is wanted.
constexpr std::string_view QuoteColumn(QuoteKind quote) {
  return quote == QuoteKind::MarketRate ? "market" : quote == QuoteKind::CleanPrice ? "clean" : "dirty";
}
inline constexpr std::string_view ErrorColumn = "error";

// What each column of a header is.
struct CsvLayout {
  QuoteKind Given = QuoteKind::MarketRate;
  std::array<std::optional<std::size_t>, InputCount> Inputs{};  // where each input is
  std::vector<Figure> Written;     // the figures written; the error column follows
  CsvHeader::Placement Placement;  // where each goes: Written's index, Written.size() the error
  std::optional<std::size_t> Id;   // the column that names a row
};

// The layout of a header; what keeps it from describing bonds goes to `problems`, each as
// "name: reason". With a market column the prices are results, so a file of results can be priced
// again; without one, a clean or a dirty column asks for the rate.
CsvLayout ReadLayout(const CsvHeader& header, const WantedFigures& wanted, const std::string& idColumn,
                     std::vector<std::string>& problems);

}  // namespace parvion
