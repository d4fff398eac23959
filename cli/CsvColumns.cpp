// SPDX-License-Identifier: MIT
#include "CsvColumns.h"

namespace parvion {

CsvLayout ReadLayout(const CsvHeader& header, const WantedFigures& wanted, const std::string& idColumn,
                     std::vector<std::string>& problems) {
  CsvLayout layout;
  for (const InputColumn& column : InputColumns)
    layout.Inputs[IndexOf(column.Read)] = header.Single(column.Name, problems);
  const std::optional<std::size_t> market = header.Single(QuoteColumn(QuoteKind::MarketRate), problems);
  const std::optional<std::size_t> clean = header.Single(QuoteColumn(QuoteKind::CleanPrice), problems);
  const std::optional<std::size_t> dirty = header.Single(QuoteColumn(QuoteKind::DirtyPrice), problems);
  for (const InputColumn& column : InputColumns) {
    if (column.Required && !layout.Inputs[IndexOf(column.Read)]) {
      problems.push_back(std::string(column.Name) + ": the header has no such column");
    }
  }
  if (market) {
    layout.Inputs[IndexOf(Input::Quote)] = market;
  } else if (clean && dirty) {
    problems.push_back(header.Names()[*dirty] + ": give one of clean and dirty, or a market column");
  } else if (clean || dirty) {
    layout.Given = clean ? QuoteKind::CleanPrice : QuoteKind::DirtyPrice;
    layout.Inputs[IndexOf(Input::Quote)] = clean ? clean : dirty;
  } else {
    problems.emplace_back("market: the header has no market, clean or dirty column");
  }
  if (idColumn.empty()) {
    // Only a name in the messages: a file with two id columns stays as readable as before.
    if (const std::vector<std::size_t> ids = header.ColumnsNamed("id"); !ids.empty()) layout.Id = ids.front();
  } else if (!(layout.Id = header.Single(Matched(idColumn), problems))) {
    problems.push_back(idColumn + ": the header has no such column, which --id-column names");
  }
  layout.Written = FiguresFor(layout.Given, wanted);
  std::vector<std::string_view> names;
  for (const Figure result : layout.Written) names.push_back(RowOf(result).Name);
  names.push_back(ErrorColumn);
  layout.Placement = header.Place(names, problems);
  return layout;
}

}  // namespace parvion
