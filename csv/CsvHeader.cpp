// SPDX-License-Identifier: MIT
#include "CsvHeader.h"

#include <algorithm>
#include <utility>

namespace parvion {

namespace {

// Matches a CSV header's names without regard to case or surrounding spaces. The constructor
// stores each name as written and in matched form; lookups compare the matched forms, and problems
// quote the written one. Place builds on Single, which builds on ColumnsNamed, while RepeatedIn
// compares raw fields. Only A to Z are lowered, so other bytes must agree exactly.
char Lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trimmed(std::string_view name) {
  const std::size_t first = name.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view()
                                         : name.substr(first, name.find_last_not_of(' ') + 1 - first);
}

// Whether a field names the column `matched` (a Matched name); asked of every row, so it copies nothing.
bool NamesColumn(std::string_view field, std::string_view matched) {
  const std::string_view name = Trimmed(field);
  // The sizes are compared first because std::equal reads as many characters of `matched` as
  // `name` has.
  return name.size() == matched.size() && std::equal(name.begin(), name.end(), matched.begin(),
                                                     [](char a, char b) { return Lowered(a) == b; });
}

}  // namespace

std::string Matched(std::string_view name) {
  std::string lowered(Trimmed(name));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lowered);
  return lowered;
}

// `matched_` takes its size from `names_`, not the moved-from parameter, so `names_` must stay
// declared first.
CsvHeader::CsvHeader(std::vector<std::string> names) : names_(std::move(names)), matched_(names_.size()) {
  std::transform(names_.begin(), names_.end(), matched_.begin(),
                 [](const std::string& name) { return Matched(name); });
}

std::vector<std::size_t> CsvHeader::ColumnsNamed(std::string_view name) const {
  std::vector<std::size_t> columns;
  for (std::size_t i = 0; i < matched_.size(); ++i) {
    if (matched_[i] == name) columns.push_back(i);
  }
  return columns;
}

std::optional<std::size_t> CsvHeader::Single(std::string_view name,
                                             std::vector<std::string>& problems) const {
  const std::vector<std::size_t> columns = ColumnsNamed(name);
  // However often the name recurs, one problem is added, and the first column is still returned.
  if (columns.size() > 1) problems.push_back(names_[columns[1]] + ": appears twice");
  return columns.empty() ? std::nullopt : std::optional(columns.front());
}

bool CsvHeader::RepeatedIn(const std::vector<std::string_view>& fields, std::size_t count) const {
  // `fields` may be longer than `count`: a record reader reuses its slots.
  if (count != matched_.size()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!NamesColumn(fields[i], matched_[i])) return false;
  }
  return true;
}

CsvHeader::Placement CsvHeader::Place(const std::vector<std::string_view>& written,
                                      std::vector<std::string>& problems) const {
  Placement placement;
  placement.Written.resize(names_.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (const auto column = Single(written[i], problems)) {
      // With columns Id and Price, writing "price" and "yield" gives Written {none, 0} and
      // Appended {1}.
      placement.Written[*column] = i;
    } else {
      placement.Appended.push_back(i);
    }
  }
  return placement;
}

}  // namespace parvion
