// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace parvion {

// Writes RFC 4180 records to a stream in chunks: what is written is kept until a chunk is full or
// Flush delivers it, so that memory stays the same however many records there are.
class CsvWriter {
 public:
  explicit CsvWriter(std::ostream& out);

  // A field as it was read: between quotes, each quote doubled, only where it holds a comma, a
  // quote or a line end.
  void Field(std::string_view text);
  void Separator() { chunk_ += ','; }
  // Fields already written as Field writes them, commas between: a plain record as it was read.
  void Fields(std::string_view written) { chunk_ += written; }
  // Where a field that needs no quoting (a figure) is written in place.
  std::string& Text() { return chunk_; }
  // Ends a record with the line end given; delivers the chunk once it is full.
  void EndRecord(std::string_view lineEnd) {
    chunk_ += lineEnd;
    if (chunk_.size() >= ChunkSize) Flush();
  }
  // Delivers what is written so far; false once the stream has failed, after which nothing more is
  // delivered.
  bool Flush();
  bool Failed() const { return failed_; }

 private:
  static constexpr std::size_t ChunkSize = 1 << 16;

  std::ostream& out_;
  std::string chunk_;
  bool failed_ = false;
};

}  // namespace parvion
