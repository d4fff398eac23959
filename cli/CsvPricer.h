#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>

#include "BondRequest.h"

namespace parvion {

struct CsvSettings {
  RunDates Dates;
  std::optional<int> Digits;  // decimals of the results; 2 for prices and 6 for rates when not given
};

struct CsvSummary {
  std::int64_t Rows = 0;        // data rows read, good and bad
  std::int64_t FailedRows = 0;  // rows whose error column is filled
  bool Stopped = false;         // the header or the input itself was unusable
  bool OutputFailed = false;    // writing stopped the run
};

// Streams an RFC 4180 file of bonds from `in` to `out`: every input column as read, then
// clean,accrued,dirty (when the header names a market column) or market (when it names clean
// or dirty), then error. Each bad row is kept, its error column filled and a line
// "line N: column: reason" written to `errors`. Memory stays the same however long the input.
CsvSummary PriceCsv(std::istream& in, std::ostream& out, std::ostream& errors, const CsvSettings& settings);

}  // namespace parvion
