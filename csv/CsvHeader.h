// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvion {

// A header name as it is matched: without surrounding spaces, in lower case.
std::string Matched(std::string_view name);

// The names of a header row, matched as Matched matches them.
class CsvHeader {
 public:
  explicit CsvHeader(std::vector<std::string> names);

  const std::vector<std::string>& Names() const { return names_; }
  std::size_t Width() const { return names_.size(); }

  // The columns named `name` (a matched name), in order.
  std::vector<std::size_t> ColumnsNamed(std::string_view name) const;
  // The column named `name`: a second one leaves it open which is meant, and is a problem.
  std::optional<std::size_t> Single(std::string_view name, std::vector<std::string>& problems) const;
  // Whether the first `count` fields of a record are these names again; copies nothing.
  bool RepeatedIn(const std::vector<std::string_view>& fields, std::size_t count) const;

  // Where the columns a program writes go: each replaces the column of its name, or follows the
  // last column, in the order given.
  struct Placement {
    std::vector<std::optional<std::size_t>> Written;  // per column: the written one replacing it
    std::vector<std::size_t> Appended;                // written ones after the last column
  };
  Placement Place(const std::vector<std::string_view>& written, std::vector<std::string>& problems) const;

 private:
  std::vector<std::string> names_;    // as written
  std::vector<std::string> matched_;  // as matched
};

}  // namespace parvion
