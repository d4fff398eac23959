// SPDX-License-Identifier: MIT
#include "DayBasis.h"

#include "NumberText.h"

namespace parvion {

// Renders the DayBases table as a list and turns a number typed as text back into its basis.
std::string DayBasisList(bool markDefault) {
  std::string list;
  for (const DayBasisRow& row : DayBases) {
    if (!list.empty()) list += ", ";
    list += std::to_string(Number(row.Basis)) + " " + std::string(row.Name);
    if (markDefault && row.Basis == DefaultDayBasis) list += " (the default)";
  }
  return list;
}

std::optional<DayBasis> ReadDayBasis(std::string_view text) {
  const IntegerParse parsed = ParseInteger(text);
  // Value is used only once the parse has succeeded; DayBasisNumbered then turns away 5 or -1.
  if (text.empty() || parsed.ErrorPos != 0) return std::nullopt;
  return DayBasisNumbered(parsed.Value);
}

}  // namespace parvion
