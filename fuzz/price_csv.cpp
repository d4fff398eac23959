// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "CsvPricer.h"
#include "FuzzCheck.h"

using namespace parvion;

// Any bytes as a CSV file: the run ends, every report is a numbered line, and a bad row is
// counted among the rows read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  std::ostringstream errors;
  const CsvSummary summary = PriceCsv(in, out, errors, CsvSettings{{45658, 2025}, std::nullopt, {}, true});
  FUZZ_CHECK(summary.FailedRows >= 0 && summary.FailedRows <= summary.Rows);
  FUZZ_CHECK(!summary.OutputFailed);
  const std::string reports = errors.str();
  FUZZ_CHECK(reports.empty() || reports.rfind("line ", 0) == 0);
  FUZZ_CHECK(reports.empty() || reports.back() == '\n');
  // A header that is refused writes nothing; otherwise the output begins with the header.
  FUZZ_CHECK(!summary.Stopped || summary.Rows > 0 || out.str().empty());
  return 0;
}
