// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "CsvHeader.h"
#include "CsvRecordReader.h"
#include "TemporaryFolder.h"

namespace parvion {
namespace {

// A pipe that delivers what it holds a byte at a time, as a slow writer does.
class Trickle : public std::streambuf {
 public:
  explicit Trickle(std::string text) : text_(std::move(text)) {}

 protected:
  // Hands over one byte however many are asked for, so a caller must take a count of 0, not a
  // short count, as the end. Bytes come through bulk reads alone: underflow is not overridden, so
  // reading character by character would meet the end of input at once.
  std::streamsize xsgetn(char* data, std::streamsize size) override {
    // The size is tested too, since the byte below is written without any further check that the
    // buffer has room for it.
    if (size <= 0 || at_ == text_.size()) return 0;
    *data = text_[at_++];
    return 1;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// Every record as "line: field|field", with " !fault" and " (header)" where they apply.
struct Reading {
  std::vector<std::string> Records;
  std::optional<std::string> Failure;
  std::vector<std::string> Warnings;
};

// Drains the reader into text that a test can compare in one step. An empty header means that none
// is announced to the reader, so callers that don't care about header rows leave it out.
Reading ReadAll(std::istream& in, const CsvReading& settings, const std::vector<std::string>& header = {}) {
  CsvRecordReader reader(in, nullptr, settings);
  if (!header.empty()) reader.ExpectHeader(CsvHeader(header));
  Reading read;
  // One record serves every call to Next, so what is kept of it is copied into a string before the
  // next call.
  CsvRecord record;
  while (reader.Next(record)) {
    std::string text = std::to_string(record.Line) + ":";
    for (std::size_t i = 0; i < record.Count; ++i)
      text += (i == 0 ? " " : "|") + std::string(record.Fields[i]);
    // The fault goes before the header mark, and the expected strings in the tables depend on that
    // order and on the single blank before each.
    if (record.QuoteFault) text += " !" + *record.QuoteFault;
    if (record.RepeatsHeader) text += " (header)";
    read.Records.push_back(text);
  }
  // Asked for after the loop, because a missing last line end or a shrunken file shows only once
  // the input has run out.
  read.Failure = reader.ReadFailure();
  read.Warnings = reader.Warnings();
  return read;
}

// One input with everything reading it should give. The name becomes part of the test's name, so
// it must be unique within its suite and hold only letters, digits and underscores.
struct ReaderCase {
  const char* name;
  std::string input;
  CsvReading reading;
  std::vector<std::string> records;
  std::optional<std::string> failure;
  std::vector<std::string> warnings;
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const ReaderCase& row, std::ostream* out) { *out << row.name; }

class ReaderTest : public testing::TestWithParam<ReaderCase> {};

// From a string read whole, and from a pipe that hands over one byte at a time: the same records.
TEST_P(ReaderTest, ReadsTheRecordsAndSaysWhatIsDoubtful) {
  const ReaderCase& c = GetParam();
  std::istringstream whole(c.input);
  Trickle trickle(c.input);
  std::istream piped(&trickle);
  // The cast gives both pointers one type, without which the braced list has no type to deduce.
  for (std::istream* in : {static_cast<std::istream*>(&whole), &piped}) {
    const Reading read = ReadAll(*in, c.reading, {"id", "par"});
    EXPECT_EQ(read.Records, c.records) << (in == &whole ? "whole" : "a byte at a time");
    EXPECT_EQ(read.Failure, c.failure);
    EXPECT_EQ(read.Warnings, c.warnings);
  }
}

const CsvReading Strict{.Strict = true};
const CsvReading Short{.Strict = false, .MaxRecordBytes = 16};

INSTANTIATE_TEST_SUITE_P(
    Ends, ReaderTest,
    testing::Values(ReaderCase{"every_line_ended", "a,1\nb,2\n", {}, {"1: a|1", "2: b|2"}, std::nullopt, {}},
                    ReaderCase{"last_line_unended_is_read_with_a_warning",
                               "a,1\nb,2.14",
                               {},
                               {"1: a|1", "2: b|2.14"},
                               std::nullopt,
                               {"line 2, the last, has no line end: the input may have been cut short"}},
                    ReaderCase{"last_line_unended_fails_when_strict",
                               "a,1\nb,2.14",
                               Strict,
                               {"1: a|1"},
                               "line 2, the last, has no line end: the input may have been cut short",
                               {}},
                    ReaderCase{"a_carriage_return_ends_the_last_line",
                               "a,1\r\nb,2\r",
                               Strict,
                               {"1: a|1", "2: b|2"},
                               std::nullopt,
                               {}},
                    ReaderCase{"an_unended_quoted_line_spanning_lines",
                               "\"a\nb\",1",
                               Strict,
                               {},
                               "line 2, the last, has no line end: the input may have been cut short",
                               {}},
                    ReaderCase{"empty_input_is_whole", "", Strict, {}, std::nullopt, {}}),
    [](const auto& row) { return std::string(row.param.name); });

// A mark is dropped at the start of a later line as well as of the input, and two of its three
// bytes followed by something else stay in the field. Header names match whatever their case,
// outer blanks or quotes, yet the fields are reported as written, as in "ID| Par ". A further
// column, as in id,par,x, makes the line an ordinary row.
INSTANTIATE_TEST_SUITE_P(
    MarksAndHeaders, ReaderTest,
    testing::Values(ReaderCase{"byte_order_mark_removed",
                               "\xEF\xBB\xBFid,par\na,1\n",
                               {},
                               {"1: id|par (header)", "2: a|1"},
                               std::nullopt,
                               {}},
                    ReaderCase{"byte_order_mark_of_a_joined_file",
                               "id,par\na,1\n\xEF\xBB\xBFID, Par \nb,2\n",
                               {},
                               {"1: id|par (header)", "2: a|1", "3: ID| Par  (header)", "4: b|2"},
                               std::nullopt,
                               {}},
                    ReaderCase{"only_a_byte_order_mark", "\xEF\xBB\xBF", Strict, {}, std::nullopt, {}},
                    ReaderCase{"a_field_that_merely_starts_like_one",
                               "\xEF\xBB"
                               "x,1\n",
                               {},
                               {"1: \xEF\xBB"
                                "x|1"},
                               std::nullopt,
                               {}},
                    ReaderCase{"the_header_names_quoted_or_not",
                               "id,par,x\n\"id\",par\n",
                               {},
                               {"1: id|par|x", "2: id|par (header)"},
                               std::nullopt,
                               {}}),
    [](const auto& row) { return std::string(row.param.name); });

const std::string LineTooLong =
    "the line is longer than 16 bytes, the most a row may have, so none of its fields is read";
const std::string QuoteRunsOn =
    "the quoted field that opens on line 1 runs on past 16 bytes, the most a row may have; the lines after "
    "it are read as rows of their own";

// A line beyond the most a record may have is a record of its own, with no fields; the lines after
// it are read as ever.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ReaderTest,
    testing::Values(
        ReaderCase{
            "a_line_within_the_limit", "a,123456789012\n", Short, {"1: a|123456789012"}, std::nullopt, {}},
        ReaderCase{"a_line_beyond_it",
                   "a,1\n" + std::string(40, 'x') + ",2\r\nb,3\n",
                   Short,
                   {"1: a|1", "2: !" + LineTooLong, "3: b|3"},
                   std::nullopt,
                   {}},
        ReaderCase{"a_quote_that_runs_on_beyond_it",
                   "\"a\nb\nc\nd\ne\nf\ng\nh\ni\",1\nb,2\n",
                   Short,
                   {"1: \"a !" + QuoteRunsOn, "2: b", "3: c", "4: d", "5: e", "6: f", "7: g", "8: h",
                    "9: i\"|1", "10: b|2"},
                   std::nullopt,
                   {}},
        ReaderCase{"an_unended_last_line_beyond_it",
                   std::string(40, 'x'),
                   CsvReading{.Strict = true, .MaxRecordBytes = 16},
                   {},
                   "line 1, the last, has no line end: the input may have been cut short",
                   {}}),
    [](const auto& row) { return std::string(row.param.name); });

// A plain record is its text: its fields joined by commas, as a writer would write them again.
TEST(ReaderText, APlainRecordIsItsFieldsAsWritten) {
  // A quote anywhere makes a row not plain, even inside an unquoted field as in 5" pipe. Empty
  // fields don't: a lone comma is two of them.
  const std::pair<std::string, bool> rows[] = {
      {"a,1,,x y", true}, {"\"a\",1", false}, {"5\" pipe,1", false}, {"a,\"b\"\"c\"", false}, {",", true}};
  for (const auto& [line, plain] : rows) {
    std::istringstream in(line + "\r\n");
    CsvRecordReader reader(in, nullptr);
    CsvRecord record;
    ASSERT_TRUE(reader.Next(record)) << line;
    // The text leaves out the line end, here both of its characters.
    EXPECT_EQ(record.Text, line);
    EXPECT_EQ(record.Plain, plain) << line;
    std::string joined;
    for (std::size_t i = 0; i < record.Count; ++i)
      joined += (i == 0 ? "" : ",") + std::string(record.Fields[i]);
    // Nothing is claimed of the joined fields of other rows, since quotes taken off in reading are
    // not put back by joining.
    if (plain) {
      EXPECT_EQ(joined, line);
    }
  }
}

// A line far longer than a chunk of input is read past without being held: only its end is looked for.
TEST(ReaderMemory, DropsALongLineAsItComes) {
  // The middle line is 5,242,880 bytes long, against a limit of 65,536.
  const std::string input = "a,1\n" + std::string(5 << 20, 'x') + "\nb,2\n";
  std::istringstream in(input);
  const Reading read = ReadAll(in, CsvReading{.Strict = true, .MaxRecordBytes = 1 << 16});
  // The long line still counts as a record and a line, so the row after it is the third and keeps
  // the number 3.
  ASSERT_EQ(read.Records.size(), 3U);
  EXPECT_EQ(read.Records[2], "3: b|2");
  // An overlong line is a fault of its own row, not a failure of the reading, even when strict.
  EXPECT_EQ(read.Failure, std::nullopt);
}

// A real file cut short while it is read: the bytes it held when reading began are not all there.
TEST(ReaderShrinking, SaysTheFileShrankWhileItWasRead) {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder / "bonds.csv";
  std::string rows;
  // These rows come to 468,890 bytes, more than twice what is left after the cut.
  for (int i = 0; i < 40000; ++i) rows += "b" + std::to_string(i) + ",1000\n";
  for (const bool strict : {false, true}) {
    // Written anew on each pass, since the pass before cut it short. The unnamed stream closes at
    // the end of this statement, so all the bytes are in the file before it is opened for reading.
    std::ofstream(path, std::ios::binary) << rows;
    std::ifstream in(path, std::ios::binary);
    CsvRecordReader reader(in, nullptr, CsvReading{.Strict = strict});
    CsvRecord record;
    // Reading has to begin before the cut, or the full size would not be the one the file held at
    // the start.
    ASSERT_TRUE(reader.Next(record));
    // Well past the first chunk of input, which has been read, and at a line end.
    const std::size_t kept = rows.find('\n', 200000) + 1;
    // The first line end at or after offset 200,000 is at 200,005, so 200,006 bytes stay. Ending
    // on a whole line keeps the warning about an unended last line out of the result.
    std::filesystem::resize_file(path, kept);
    while (reader.Next(record)) {
    }
    const std::string shrank = "it shrank while it was read: " + std::to_string(kept) +
                               " bytes were read of the " + std::to_string(rows.size()) +
                               " it held when reading began";
    if (strict) {
      EXPECT_EQ(reader.ReadFailure(), shrank);
    } else {
      EXPECT_EQ(reader.ReadFailure(), std::nullopt);
      // Comparing the whole list also shows that the shrinking is the one warning given.
      EXPECT_EQ(reader.Warnings(), std::vector<std::string>{shrank});
    }
  }
}

}  // namespace
}  // namespace parvion
