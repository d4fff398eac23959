// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BondReading.h"
#include "CsvHeader.h"
#include "Figures.h"
#include "Pricing.h"
#include "Result.h"

namespace parvion {

// The columns of a file of bonds that are read: one per input, the quotes apart. Par and maturity
// every row needs; coupon and frequency a file that holds bonds alone.
enum class ColumnNeed { Always, WhenAllBonds, Optional };
struct InputColumn {
  std::string_view Name;
  Input Read;
  ColumnNeed Need;
};
inline constexpr InputColumn InputColumns[] = {{"par", Input::Par, ColumnNeed::Always},
                                               {"coupon", Input::Coupon, ColumnNeed::WhenAllBonds},
                                               {"frequency", Input::Frequency, ColumnNeed::WhenAllBonds},
                                               {"maturity", Input::Maturity, ColumnNeed::Always},
                                               {"as_of", Input::ValuationDate, ColumnNeed::Optional},
                                               {"method", Input::Method, ColumnNeed::Optional},
                                               {"basis", Input::Basis, ColumnNeed::Optional},
                                               {"issue", Input::Issue, ColumnNeed::Optional},
                                               {"first_coupon", Input::FirstCoupon, ColumnNeed::Optional},
                                               {"last_coupon", Input::LastCoupon, ColumnNeed::Optional},
                                               {"redemption", Input::Redemption, ColumnNeed::Optional},
                                               {"security", Input::Security, ColumnNeed::Optional},
                                               {"calls", Input::Calls, ColumnNeed::Optional}};

// The name of a column of a quote: a rate, or a price for which the rate is wanted.
constexpr std::string_view QuoteColumn(QuoteKind quote) {
  switch (quote) {
    case QuoteKind::MarketRate:
      return "market";
    case QuoteKind::CleanPrice:
      return "clean";
    case QuoteKind::DirtyPrice:
      return "dirty";
    case QuoteKind::DiscountRate:
      break;
  }
  return "discount";
}
inline constexpr std::string_view ErrorColumn = "error";
// The fault in a word a script may match on, "column.reason" ("maturity.not_a_date"), or
// "row.reason" for a record that holds no bond (field_count, bad_quote, too_long).
inline constexpr std::string_view ErrorCodeColumn = "error_code";

// What each column of a header is.
struct CsvLayout {
  // A market or a discount column: the prices are results, each row's rate read from the column of
  // its kind of security. Without one, the price column's kind asks for the rate.
  bool RatesGiven = true;
  QuoteKind PriceGiven = QuoteKind::CleanPrice;
  std::optional<std::size_t> Market, Discount, Price;           // the quotes' columns
  std::array<std::optional<std::size_t>, InputCount> Inputs{};  // where each input but the quote is
  std::vector<Figure> Written;     // the figures written; the error and error_code columns follow
  CsvHeader::Placement Placement;  // where each goes: Written's index, then the error's and its code's
  // Per column: a result this run does not give (a duration priced without --risk), emptied rather
  // than left beside figures it no longer belongs to.
  std::vector<bool> Emptied;
  std::optional<std::size_t> Id;  // the column that names a row
};

// The layout of a header; what keeps it from describing bonds goes to `problems`, each as
// "name: reason". With a market or a discount column the prices are results, so a file of results
// can be priced again; without one, a clean or a dirty column asks for the rate. The figures
// written are those of every kind of security the file may hold: the run's, or any where it has a
// security column. A calls column asks for the worst of maturity and the calls. A column of a
// result the run does not write is emptied.
CsvLayout ReadLayout(const CsvHeader& header, const RunChoice& run, const std::string& idColumn,
                     std::vector<std::string>& problems);

// The quote a row of a kind of security is priced from, and its column where the file has one.
struct RowQuote {
  QuoteKind Kind;
  std::optional<std::size_t> Column;
};
RowQuote QuoteFor(const CsvLayout& layout, Security kind);

// What the run asks of a row of a kind of security: a bond's figures of bonds alone, and the worst
// of each bond where the file has calls.
WantedFigures WantedOf(const CsvLayout& layout, const RunChoice& run, Security kind);

}  // namespace parvion
