// SPDX-License-Identifier: MIT
#include "CsvRecordReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "MessageText.h"

namespace parvion {

namespace {

constexpr std::size_t ChunkSize = 1 << 16;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The bytes that end an unquoted field, looked up once a byte.
constexpr std::array<bool, 256> EndsField = [] {
  std::array<bool, 256> ends{};
  ends[','] = ends['\n'] = ends['\r'] = true;
  return ends;
}();

// Finds the ends of a record's unquoted fields eight bytes at a time: every byte of a word that
// ends a field is marked at once, and the fields after the first in the same word take their end
// from the marks.
class FieldEnds {
 public:
  FieldEnds(const char* data, std::size_t size) : data_(data), size_(size) {}

  // The first byte from `at` on that ends an unquoted field, or the size.
  std::size_t From(std::size_t at) {
    if (cached_ && at >= word_ && at < word_ + 8) {
      const std::uint64_t left = marks_ & (~std::uint64_t{0} << ((at - word_) * 8));
      if (left != 0) return word_ + static_cast<std::size_t>(std::countr_zero(left) / 8);
      at = word_ + 8;
    }
    for (; at + 8 <= size_; at += 8) {
      marks_ = Marks(at);
      if (marks_ != 0) {
        word_ = at;
        cached_ = true;
        return at + static_cast<std::size_t>(std::countr_zero(marks_) / 8);
      }
    }
    cached_ = false;
    while (at < size_ && !EndsField[static_cast<unsigned char>(data_[at])]) ++at;
    return at;
  }

 private:
  // The high bit of each byte of the word at `at` that is a comma or a line end, exactly: the
  // test of each byte stays within its own seven low bits.
  std::uint64_t Marks(std::size_t at) const {
    constexpr std::uint64_t everyByte = 0x0101010101010101;
    constexpr std::uint64_t lowSeven = 0x7F7F7F7F7F7F7F7F;
    std::uint64_t word = 0;
    std::memcpy(&word, data_ + at, sizeof word);
    const auto equal = [word](char c) {
      const std::uint64_t x = word ^ (everyByte * static_cast<unsigned char>(c));
      return ~(((x & lowSeven) + lowSeven) | x | lowSeven);
    };
    return equal(',') | equal('\n') | equal('\r');
  }

  const char* data_;
  std::size_t size_;
  std::size_t word_ = 0;  // the word the marks are of
  std::uint64_t marks_ = 0;
  bool cached_ = false;
};

// "; lines 4 to 9 are read as rows of their own", naming the lines after the record's first
// that its quote would have taken in.
std::string LinesReadAgain(std::int64_t first, std::int64_t last) {
  if (last <= first) return {};
  if (last == first + 1) return "; line " + std::to_string(last) + " is read as a row of its own";
  return "; lines " + std::to_string(first + 1) + " to " + std::to_string(last) +
         " are read as rows of their own";
}

}  // namespace

CsvRecordReader::CsvRecordReader(std::istream& in, std::function<void()> beforeWaiting, CsvReading reading)
    : in_(in), beforeWaiting_(std::move(beforeWaiting)), reading_(reading) {
  // What the stream promises is certainly there: a file's bytes from here to its end, as it is now.
  const std::streamsize ahead = in_.rdbuf() ? in_.rdbuf()->in_avail() : 0;
  bytesAhead_ = ahead > 0 ? static_cast<std::uintmax_t>(ahead) : 0;
}

void CsvRecordReader::ExpectHeader(const CsvHeader& header) {
  width_ = header.Width();
  header_ = header;
}

bool CsvRecordReader::Next(CsvRecord& record) {
  for (;;) {
    if (skipLineFeed_ && start_ < buffer_.size()) {
      if (buffer_[start_] == '\n') ++start_;
      skipLineFeed_ = false;
    }
    const Scan scan = start_ == buffer_.size() ? Scan::NeedMore : ScanRecord(record);
    if (scan == Scan::Record) return Delivered(record);
    if (scan == Scan::TooLong) return TooLong(record) && Delivered(record);
    if (scan == Scan::NeedMore) {
      if (ended_) return false;
      if (buffer_.size() - start_ > reading_.MaxRecordBytes) return TooLong(record) && Delivered(record);
      ReadMore();
      if (readFailure_) return false;
    }
  }
}

bool CsvRecordReader::Delivered(CsvRecord& record) {
  if (unterminated_) {
    unterminated_ = false;
    Doubt("line " + std::to_string(line_ - 1) +
          ", the last, has no line end: the input may have been cut short");
    if (readFailure_) return false;
  }
  record.RepeatsHeader = header_ && !record.QuoteFault && header_->RepeatedIn(record.Fields, record.Count);
  return true;
}

void CsvRecordReader::Doubt(std::string problem) {
  if (reading_.Strict) {
    readFailure_ = std::move(problem);
  } else {
    warnings_.push_back(std::move(problem));
  }
}

bool CsvRecordReader::TooLong(CsvRecord& record) {
  const std::string most = std::to_string(reading_.MaxRecordBytes) + " bytes, the most a row may have";
  std::size_t end = EndOfLine(start_);
  if (end < buffer_.size() && end - start_ <= reading_.MaxRecordBytes) {
    // Only a quoted field runs on past a line end, and the first to do so opens on the first line.
    return KeepFirstLine(record,
                         "the quoted field that opens on line " + std::to_string(line_) + " runs on past " +
                             most + "; the lines after it are read as rows of their own",
                         CsvRecord::NoField) == Scan::Record;
  }
  // The line alone is too long: what is read of it is dropped as it comes, up to its end.
  const std::int64_t line = line_;
  while (end == buffer_.size() && !ended_) {
    start_ = buffer_.size();
    ReadMore();
    if (readFailure_) return false;
    end = EndOfLine(start_);
  }
  record.Count = 0;
  record.Line = line;
  record.QuoteFault = "the line is longer than " + most + ", so none of its fields is read";
  record.QuoteField = CsvRecord::NoField;
  record.Plain = false;
  record.EndsInCarriageReturn = false;
  start_ = PastLineEnd(end, &record);
  line_ = line + 1;
  return true;
}

void CsvRecordReader::ReadMore() {
  if (beforeWaiting_) beforeWaiting_();
  buffer_.erase(0, start_);
  start_ = 0;
  const std::size_t held = buffer_.size();
  // A record longer than a chunk doubles the read, so that scanning it again stays linear.
  const std::size_t wanted = std::max(ChunkSize, held);
  buffer_.resize(held + wanted);
  std::streamsize got = 0;
  try {
    got = in_.rdbuf()->sgetn(buffer_.data() + held, static_cast<std::streamsize>(wanted));
  } catch (const std::system_error& e) {
    // A file's buffer and the standard input's both throw the system's error.
    readFailure_ = e.code().message();
  }
  got = std::max<std::streamsize>(got, 0);
  buffer_.resize(held + static_cast<std::size_t>(got));
  bytesRead_ += static_cast<std::uintmax_t>(got);
  if (got == 0) {
    ended_ = true;
    if (!readFailure_ && bytesRead_ < bytesAhead_) {
      Doubt("it shrank while it was read: " + std::to_string(bytesRead_) + " bytes were read of the " +
            std::to_string(bytesAhead_) + " it held when reading began");
    }
  }
}

CsvRecordReader::Scan CsvRecordReader::ScanRecord(CsvRecord& record) {
  const char* data = buffer_.data();
  const std::size_t size = buffer_.size();
  if (data[start_] == ByteOrderMark[0]) {
    const std::string_view rest(data + start_, size - start_);
    if (rest.starts_with(ByteOrderMark)) {
      start_ += ByteOrderMark.size();
      return Scan::Blank;
    }
    if (!ended_ && ByteOrderMark.starts_with(rest)) return Scan::NeedMore;
  }
  record.Count = 0;
  record.Line = line_;
  record.QuoteFault.reset();
  unescapedUsed_ = 0;
  if (IsLineEnd(data[start_])) {
    start_ = PastLineEnd(start_, nullptr);
    ++line_;
    return Scan::Blank;
  }

  Cursor cursor{start_, line_};
  FieldEnds ends(data, size);
  bool quoted = false;
  for (;;) {
    if (record.Count == record.Fields.size()) record.Fields.emplace_back();
    const std::size_t field = record.Count++;
    if (cursor.At == size || data[cursor.At] != '"') {
      const std::size_t next = ends.From(cursor.At);
      if (next == size && !ended_) return Scan::NeedMore;
      record.Fields[field] = std::string_view(data + cursor.At, next - cursor.At);
      cursor.At = next;
    } else if (const std::optional<Scan> ended = ScanQuoted(record, field, cursor)) {
      return *ended;
    } else {
      quoted = true;
    }
    if (cursor.At < size && data[cursor.At] == ',') {
      ++cursor.At;
      continue;
    }
    break;
  }
  if (cursor.At - start_ > reading_.MaxRecordBytes) return Scan::TooLong;
  if (cursor.SpanningQuoteLine != 0 && width_ != 0 && record.Count != width_) {
    return KeepFirstLine(record,
                         "the quote opened on line " + std::to_string(cursor.SpanningQuoteLine) +
                             " closes on line " + std::to_string(cursor.Line) + " in a row of " +
                             std::to_string(record.Count) + " fields where the header has " +
                             std::to_string(width_) + LinesReadAgain(record.Line, cursor.Line),
                         cursor.SpanningField);
  }
  record.Text = std::string_view(data + start_, cursor.At - start_);
  record.Plain = !quoted && std::memchr(record.Text.data(), '"', record.Text.size()) == nullptr;
  record.EndsInCarriageReturn = false;
  start_ = PastLineEnd(cursor.At, &record);
  line_ = cursor.Line + 1;
  return Scan::Record;
}

std::optional<CsvRecordReader::Scan> CsvRecordReader::ScanQuoted(CsvRecord& record, std::size_t field,
                                                                 Cursor& cursor) {
  const char* data = buffer_.data();
  const std::size_t size = buffer_.size();
  const std::size_t fieldStart = cursor.At;
  const std::size_t contentStart = fieldStart + 1;
  const std::int64_t opened = cursor.Line;
  // The field as the buffer holds it, until a doubled quote makes it a text of its own.
  std::string* unescaped = nullptr;
  std::size_t at = contentStart;
  for (;;) {
    std::size_t next = at;
    while (next < size && data[next] != '"' && !IsLineEnd(data[next])) ++next;
    if (unescaped) unescaped->append(data + at, next - at);
    if (next == size) {
      if (!ended_) return Scan::NeedMore;
      const std::int64_t last = IsLineEnd(data[size - 1]) ? cursor.Line - 1 : cursor.Line;
      return KeepFirstLine(record,
                           "the quote opened on line " + std::to_string(opened) + " is never closed" +
                               LinesReadAgain(record.Line, last),
                           field);
    }
    if (data[next] == '"') {
      if (next + 1 == size && !ended_) return Scan::NeedMore;
      if (next + 1 < size && data[next + 1] == '"') {
        if (!unescaped) unescaped = &Unescaped(std::string_view(data + contentStart, next - contentStart));
        *unescaped += '"';
        at = next + 2;
        continue;
      }
      record.Fields[field] = unescaped ? std::string_view(*unescaped)
                                       : std::string_view(data + contentStart, next - contentStart);
      at = next + 1;
      break;
    }
    // A line end inside the quotes is part of the field.
    if (data[next] == '\r' && next + 1 == size && !ended_) return Scan::NeedMore;
    const std::size_t after =
        data[next] == '\r' && next + 1 < size && data[next + 1] == '\n' ? next + 2 : next + 1;
    if (unescaped) unescaped->append(data + next, after - next);
    at = after;
    ++cursor.Line;
    if (cursor.SpanningQuoteLine == 0) {
      cursor.SpanningQuoteLine = opened;
      cursor.SpanningField = field;
    }
  }
  cursor.At = at;
  if (at == size || data[at] == ',' || IsLineEnd(data[at])) return std::nullopt;
  return TextAfterQuote(record, field, cursor, fieldStart, opened);
}

CsvRecordReader::Scan CsvRecordReader::TextAfterQuote(CsvRecord& record, std::size_t field,
                                                      const Cursor& cursor, std::size_t fieldStart,
                                                      std::int64_t opened) {
  if (cursor.Line == record.Line) {
    std::size_t end = cursor.At;
    while (end < buffer_.size() && buffer_[end] != ',' && !IsLineEnd(buffer_[end])) ++end;
    if (end == buffer_.size() && !ended_) return Scan::NeedMore;
    return KeepFirstLine(record,
                         "text after the closing quote in " +
                             Quoted(std::string_view(buffer_).substr(fieldStart, end - fieldStart)),
                         field);
  }
  return KeepFirstLine(record,
                       "the quote opened on line " + std::to_string(opened) + " closes on line " +
                           std::to_string(cursor.Line) + " with text after it" +
                           LinesReadAgain(record.Line, cursor.Line),
                       field);
}

std::string& CsvRecordReader::Unescaped(std::string_view start) {
  if (unescapedUsed_ == unescaped_.size()) unescaped_.emplace_back();
  std::string& text = unescaped_[unescapedUsed_++];
  text.assign(start);
  return text;
}

CsvRecordReader::Scan CsvRecordReader::KeepFirstLine(CsvRecord& record, std::string fault,
                                                     std::size_t field) {
  const std::size_t end = EndOfLine(start_);
  if (end == buffer_.size() && !ended_) return Scan::NeedMore;
  if (end - start_ > reading_.MaxRecordBytes) return Scan::TooLong;
  record.Count = 0;
  for (std::size_t at = start_;;) {
    const std::size_t comma = std::min(buffer_.find(',', at), end);
    if (record.Count == record.Fields.size()) record.Fields.emplace_back();
    record.Fields[record.Count++] = std::string_view(buffer_).substr(at, comma - at);
    if (comma == end) break;
    at = comma + 1;
  }
  record.QuoteFault = std::move(fault);
  record.QuoteField = field;
  record.Plain = false;
  record.EndsInCarriageReturn = false;
  start_ = PastLineEnd(end, &record);
  line_ = record.Line + 1;
  return Scan::Record;
}

std::size_t CsvRecordReader::EndOfLine(std::size_t at) const {
  while (at < buffer_.size() && !IsLineEnd(buffer_[at])) ++at;
  return at;
}

// Past the line end at `at` (CR LF, LF or CR); a CR that ends what was read may have its LF
// still to come.
std::size_t CsvRecordReader::PastLineEnd(std::size_t at, CsvRecord* record) {
  if (at == buffer_.size()) {
    unterminated_ = true;
    return at;
  }
  if (buffer_[at] == '\n') return at + 1;
  if (record) record->EndsInCarriageReturn = true;
  if (at + 1 == buffer_.size()) {
    skipLineFeed_ = !ended_;
    return at + 1;
  }
  return buffer_[at + 1] == '\n' ? at + 2 : at + 1;
}

}  // namespace parvion
