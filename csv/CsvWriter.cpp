// SPDX-License-Identifier: MIT
#include "CsvWriter.h"

#include <algorithm>

namespace parvion {

// Gathers records in one string, reserved at twice the chunk size because EndRecord checks the
// size only after a record is appended, and hands it to the stream in Flush.
CsvWriter::CsvWriter(std::ostream& out) : out_(out) { chunk_.reserve(2 * ChunkSize); }

void CsvWriter::Field(std::string_view text) {
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; })) {
    chunk_ += text;
    return;
  }
  chunk_ += '"';
  for (const char c : text) {
    // The field a"b comes out as "a""b".
    if (c == '"') chunk_ += '"';
    chunk_ += c;
  }
  chunk_ += '"';
}

bool CsvWriter::Flush() {
  if (failed_) return false;
  if (!chunk_.empty()) {
    out_.write(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
    chunk_.clear();
  }
  out_.flush();
  failed_ = !out_;
  return !failed_;
}

}  // namespace parvion
