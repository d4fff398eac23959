// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BondReading.h"
#include "CsvRecordReader.h"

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
  // Rows priced in pieces or read from a pipe need a valuation date of their own: the run's is
  // today's, so a header without an as_of column stops the run (AsOfMissing).
  bool AsOfNeeded = false;
  CsvReading Reading{};
  std::int64_t MaxMessages = 200;  // rows' messages written; the rest are counted
};

struct CsvSummary {
  std::int64_t Rows = 0;                   // data rows read, good and bad
  std::int64_t FailedRows = 0;             // rows whose error column is filled
  std::int64_t MessagesLeftOut = 0;        // of those, rows beyond the messages' limit
  bool Stopped = false;                    // the header was unusable
  bool AsOfMissing = false;                // the rows need a valuation date and have none
  std::optional<std::string> ReadFailure;  // why the input could not be read to its end
  std::vector<std::string> Warnings;       // what makes the input look incomplete, when not strict
  bool OutputFailed = false;               // writing stopped the run
};

// What keeps a header's names from describing bonds, each as "name: reason"; none when they do.
std::vector<std::string> HeaderProblems(const std::vector<std::string>& names, const CsvSettings& settings);

// Streams an RFC 4180 file of bonds from `in` to `out`. The header names the inputs: par, coupon,
// frequency, maturity, optionally as_of, method and basis, and market (the prices are wanted) or,
// without market, clean or dirty (the market rate is wanted). The results clean, accrued and
// dirty (or market), with the choice's risk figures duration, modified and convexity, and error and
// error_code replace the columns of those names where the header has them, and follow the other
// columns where it does not; a column of a result the run does not give is emptied, and every
// other column passes through. Each bad row is kept, its error columns filled and, up to
// settings.MaxMessages, a line "line N: column: reason" written to `errors`, or "line N (id I): ..."
// where the header has an id column. A line that repeats the header's names is no row. Memory
// stays the same however long the input.
CsvSummary PriceCsv(std::istream& in, std::ostream& out, std::ostream& errors, const CsvSettings& settings);

}  // namespace parvion
