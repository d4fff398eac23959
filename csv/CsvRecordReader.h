// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CsvHeader.h"

namespace parvion {

// A record's fields stay as they were read until the next record is read.
struct CsvRecord {
  std::vector<std::string_view> Fields;  // the first Count hold this record; the rest is kept for reuse
  std::size_t Count = 0;
  std::int64_t Line = 0;  // where the record begins
  // The record as read, without its line end. Plain: no field is quoted or holds a quote, so the
  // text is the fields as CsvWriter writes them, commas between.
  std::string_view Text;
  bool Plain = false;
  bool EndsInCarriageReturn = false;
  // A fault of quoting: then the fields are the record's first line cut at every comma, as
  // written, and the lines after it are read as records of their own. A line longer than a record
  // may be has no fields and this fault.
  std::optional<std::string> QuoteFault;
  std::size_t QuoteField = 0;  // the field whose quote is at fault; NoField for none
  bool RepeatsHeader = false;  // the record is the expected header's names again
  static constexpr std::size_t NoField = static_cast<std::size_t>(-1);
};

// How strictly an input is read, and how long a record may be.
struct CsvReading {
  // A last line without its line end, and an input that ends before the bytes it held when reading
  // began, are read failures; otherwise each is a warning.
  bool Strict = false;
  // Bytes from a record's start to its end: beyond, its first line is a record of its own with a
  // fault, and memory stays bounded whatever a line holds.
  std::size_t MaxRecordBytes = 1 << 20;
};

// Reads RFC 4180 records one at a time, skipping blank lines and a byte-order mark at the start of
// a line (the input's, or that of a file joined to it). Lines end in CR LF, LF or CR; a quote
// inside an unquoted field is kept as text. No fault of quoting ever merges lines into
// one record: a record whose quote is followed by other text, is never closed, or closes on a
// later line in a record of the wrong width keeps its first line alone, with the fault said.
// Input is read in chunks, and only when the records already read are used up; `beforeWaiting`
// runs before each read, so that a caller on a pipe can deliver what it has first.
class CsvRecordReader {
 public:
  CsvRecordReader(std::istream& in, std::function<void()> beforeWaiting, CsvReading reading = {});

  // The next record; false at the end of the input or when it could not be read.
  bool Next(CsvRecord& record);
  // The width every record should have: a record spanning lines with another is a fault of quoting.
  void ExpectWidth(std::size_t fields) { width_ = fields; }
  // The header's width, as ExpectWidth; and a record that names its columns again is marked.
  void ExpectHeader(const CsvHeader& header);
  // Why the input could not be read to its end.
  const std::optional<std::string>& ReadFailure() const { return readFailure_; }
  // What was read though the input may not be whole, when reading is not strict.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  enum class Scan { Record, Blank, NeedMore, TooLong };
  // Where the scan of a record is: the next field's start, its line, and the first quoted field
  // that spans lines.
  struct Cursor {
    std::size_t At;
    std::int64_t Line;
    std::int64_t SpanningQuoteLine = 0;
    std::size_t SpanningField = 0;
  };
  Scan ScanRecord(CsvRecord& record);
  // A quoted field from its opening quote: nothing once it is read, or how the record's scan ends.
  std::optional<Scan> ScanQuoted(CsvRecord& record, std::size_t field, Cursor& cursor);
  // A quoted field followed by text before its comma: its record's first line, with the fault.
  Scan TextAfterQuote(CsvRecord& record, std::size_t field, const Cursor& cursor, std::size_t fieldStart,
                      std::int64_t opened);
  // A text of its own for a quoted field with a doubled quote, its start as given.
  std::string& Unescaped(std::string_view start);
  Scan KeepFirstLine(CsvRecord& record, std::string fault, std::size_t field);
  std::size_t EndOfLine(std::size_t at) const;
  std::size_t PastLineEnd(std::size_t at, CsvRecord* record);
  // A record longer than a record may be: false when the input fails meanwhile.
  bool TooLong(CsvRecord& record);
  // The record read, checked for what the reading says of it: false when it is not delivered.
  bool Delivered(CsvRecord& record);
  // A problem of the input as a whole: a failure when reading is strict, else a warning.
  void Doubt(std::string problem);
  void ReadMore();

  std::istream& in_;
  std::function<void()> beforeWaiting_;
  CsvReading reading_;
  std::string buffer_;
  std::size_t start_ = 0;  // where the next record begins in buffer_
  bool ended_ = false;
  bool skipLineFeed_ = false;  // the last record ended in CR at the end of what was read
  std::int64_t line_ = 1;      // the line at start_
  std::size_t width_ = 0;
  std::optional<CsvHeader> header_;
  bool unterminated_ = false;     // the last record read ended with the input, not a line end
  std::uintmax_t bytesRead_ = 0;  // and the bytes the input held ahead when reading began
  std::uintmax_t bytesAhead_ = 0;
  std::optional<std::string> readFailure_;
  std::vector<std::string> warnings_;
  // The texts of the current record's quoted fields with doubled quotes; a deque keeps each in place.
  std::deque<std::string> unescaped_;
  std::size_t unescapedUsed_ = 0;
};

}  // namespace parvion
