// SPDX-License-Identifier: MIT
#include "CsvColumns.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace parvion {

namespace {

// The columns named as a result that the layout neither writes nor reads as an input.
std::vector<bool> StaleResults(const CsvHeader& header, const CsvLayout& layout) {
  // A name such as "market" can be both a quote that is read and a figure that is written, so the
  // columns read are marked first: a given rate must not be emptied as an old result.
  std::vector<bool> read(header.Width(), false);
  for (const auto& column : layout.Inputs) {
    if (column) read[*column] = true;
  }
  for (const auto& column : {layout.Market, layout.Discount, layout.Price}) {
    if (column) read[*column] = true;
  }
  std::vector<bool> stale(header.Width(), false);
  for (std::size_t i = 0; i < header.Width(); ++i) {
    const std::string name = Matched(header.Names()[i]);
    const bool result = std::any_of(std::begin(Figures), std::end(Figures),
                                    [&name](const FigureRow& row) { return row.Name == name; });
    // Placement must already be filled here, which is why ReadLayout calls this last.
    stale[i] = result && !read[i] && !layout.Placement.Written[i];
  }
  return stale;
}

}  // namespace

// Problems are gathered rather than ending at the first, so one run reports them together. The
// layout is returned even then, and a caller must see `problems` empty before using it, as
// UseHeader does.
CsvLayout ReadLayout(const CsvHeader& header, const RunChoice& run, const std::string& idColumn,
                     std::vector<std::string>& problems) {
  CsvLayout layout;
  for (const InputColumn& column : InputColumns)
    layout.Inputs[IndexOf(column.Read)] = header.Single(column.Name, problems);
  // The column's presence decides, not what its rows hold, as no row has been read yet.
  const bool mixed = layout.Inputs[IndexOf(Input::Security)].has_value();
  const bool allBonds = !mixed && run.Kind == Security::Bond;
  for (const InputColumn& column : InputColumns) {
    const bool needed =
        column.Need == ColumnNeed::Always || (column.Need == ColumnNeed::WhenAllBonds && allBonds);
    if (needed && !layout.Inputs[IndexOf(column.Read)]) {
      problems.push_back(std::string(column.Name) + ": the header has no such column");
    }
  }
  layout.Market = header.Single(QuoteColumn(QuoteKind::MarketRate), problems);
  layout.Discount = header.Single(QuoteColumn(QuoteKind::DiscountRate), problems);
  const std::optional<std::size_t> clean = header.Single(QuoteColumn(QuoteKind::CleanPrice), problems);
  const std::optional<std::size_t> dirty = header.Single(QuoteColumn(QuoteKind::DirtyPrice), problems);
  // The kinds of security the rows may be, each with the quote it is priced from.
  std::vector<Security> kinds;
  if (mixed) {
    for (const SecurityRow& row : Securities) kinds.push_back(row.Kind);
  } else {
    kinds.push_back(run.Kind);
  }
  // A rate column wins over clean and dirty: with market and clean both in the header, Price stays
  // empty and clean counts as a result to write, not as an input.
  if (layout.Market || layout.Discount) {
    // A file of one kind needs that kind's rate; a file of several may lack one, whose rows fail.
    const bool discount = run.Kind == Security::Discount;
    if (!mixed && !(discount ? layout.Discount : layout.Market)) {
      problems.emplace_back(discount ? "discount: the header has no discount or clean column"
                                     : "market: the header has no market, clean or dirty column");
    }
  } else if (clean && dirty) {
    problems.push_back(header.Names()[*dirty] + ": give one of clean and dirty, or a market column");
  } else if (clean || dirty) {
    layout.RatesGiven = false;
    layout.PriceGiven = clean ? QuoteKind::CleanPrice : QuoteKind::DirtyPrice;
    layout.Price = clean ? clean : dirty;
  } else {
    problems.emplace_back(run.Kind == Security::Discount && !mixed
                              ? "discount: the header has no discount or clean column"
                              : "market: the header has no market, clean or dirty column");
  }
  if (idColumn.empty()) {
    // Only a name in the messages: a file with two id columns stays as readable as before.
    if (const std::vector<std::size_t> ids = header.ColumnsNamed("id"); !ids.empty()) layout.Id = ids.front();
  } else if (!(layout.Id = header.Single(Matched(idColumn), problems))) {
    problems.push_back(idColumn + ": the header has no such column, which --id-column names");
  }
  for (const Security kind : kinds) {
    const RowQuote quote = QuoteFor(layout, kind);
    // In a file of several kinds with a market column but no discount one, the discount kind adds
    // no figures here.
    if (layout.RatesGiven && !quote.Column) continue;
    for (const Figure figure : FiguresFor(kind, quote.Kind, WantedOf(layout, run, kind)))
      layout.Written.push_back(figure);
  }
  // In the order of the figures, each once.
  std::sort(layout.Written.begin(), layout.Written.end());
  // unique drops only neighbouring repeats, so the sort has to come first; a figure that two kinds
  // share then gets one column.
  layout.Written.erase(std::unique(layout.Written.begin(), layout.Written.end()), layout.Written.end());
  std::vector<std::string_view> names;
  for (const Figure result : layout.Written) names.push_back(RowOf(result).Name);
  // The order is relied on when writing: an index below Written.size() is a figure, that size is
  // the error and the next its code. With 3 figures, 3 is the error and 4 the code.
  names.push_back(ErrorColumn);
  names.push_back(ErrorCodeColumn);
  layout.Placement = header.Place(names, problems);
  layout.Emptied = StaleResults(header, layout);
  return layout;
}

// Column is empty when the file lacks the rate of this kind; the pricer then leaves the quote's
// text empty for the row.
RowQuote QuoteFor(const CsvLayout& layout, Security kind) {
  if (!layout.RatesGiven) return {layout.PriceGiven, layout.Price};
  if (kind == Security::Discount) return {QuoteKind::DiscountRate, layout.Discount};
  return {QuoteKind::MarketRate, layout.Market};
}

WantedFigures WantedOf(const CsvLayout& layout, const RunChoice& run, Security kind) {
  // A discount security gets the default choice, whatever figures the run asks for.
  if (kind != Security::Bond) return {};
  WantedFigures wanted = run.Wanted;
  // This replaces the run's own setting, and holds for each bond of the file, even one whose calls
  // field is empty.
  wanted.ToWorst = layout.Inputs[IndexOf(Input::Calls)].has_value();
  return wanted;
}

}  // namespace parvion
