// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BondReading.h"

namespace parvion {

struct CsvSettings {
  RunDates Dates;
  std::optional<int> Digits;  // decimals of the results; 2 for prices and 6 for rates when not given
  // The names of the input's columns when it has no header row; empty: its first row names them.
  std::vector<std::string> Columns;
  bool WriteHeader = true;  // false: the output starts with the first row
  RunChoice Choice{};       // for rows with no method or basis of their own, and the figures wanted
  // The column whose text names a row in the messages on errors; empty: the column "id", where
  // the header has one.
  std::string IdColumn{};
};

struct CsvSummary {
  std::int64_t Rows = 0;                   // data rows read, good and bad
  std::int64_t FailedRows = 0;             // rows whose error column is filled
  bool Stopped = false;                    // the header was unusable
  std::optional<std::string> ReadFailure;  // why the input could not be read to its end
  bool OutputFailed = false;               // writing stopped the run
};

// What keeps a header's names from describing bonds, each as "name: reason"; none when they do.
std::vector<std::string> HeaderProblems(const std::vector<std::string>& names, const CsvSettings& settings);

// Streams an RFC 4180 file of bonds from `in` to `out`. The header names the inputs: par, coupon,
// frequency, maturity, optionally as_of, method and basis, and market (the prices are wanted) or,
// without market, clean or dirty (the market rate is wanted). The results clean, accrued and
// dirty (or market), with the choice's risk figures duration, modified and convexity, and error
// replace the columns of those names where the header has them, and follow the other
// columns where it does not; every other column passes through. Each bad row is kept, its error
// column filled and a line "line N: column: reason" written to `errors`, or "line N (id I): ..."
// where the header has an id column. With settings.Columns, a line that repeats those names is a
// header line: written as the header when none has been yet, never priced. Memory stays the same
// however long the input.
CsvSummary PriceCsv(std::istream& in, std::ostream& out, std::ostream& errors, const CsvSettings& settings);

}  // namespace parvion
