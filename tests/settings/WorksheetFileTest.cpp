// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "TemporaryFolder.h"
#include "WorksheetFile.h"

namespace parvion {
namespace {

// Checks that a worksheet record survives the trip through its file, first as text in memory and
// then on disk. The early tests pass a record through WorksheetContents and ParseWorksheet, or
// feed the parser lines damaged on purpose. The later ones give ReadWorksheet and WriteWorksheet a
// path inside a TemporaryFolder and look at what is left there. Files are read and stored in
// binary here, so byte comparisons see no newline translation.
std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void Store(const std::filesystem::path& path, const std::string& contents) {
  // The unnamed stream closes at the end of the statement, so the text is written out before the
  // test reads the file.
  std::ofstream(path, std::ios::binary) << contents;
}

// Every text a box may hold, the basis and the quote: what is written reads back as it was.
TEST(WorksheetFileTest, RecordReadsBackAsWritten) {
  WorksheetRecord record;
  // An empty text must come back as an empty text, not as a missing one. The outer blanks of "
  // 100 ", the equals sign inside "x=y" and a lone "#" must survive as well.
  record.Texts = {"1,000",   "5.25",     "2", "",     "8/1/2030", "  100 ",
                  "1/15/24", "8/1/2024", "",  "4.68", "x=y",      "#"};
  record.Basis = DayBasis::Actual360;
  record.Quote = FirstQuoteName + 1;
  const WorksheetParse parse = ParseWorksheet(WorksheetContents(record));
  EXPECT_FALSE(parse.BadLine);
  EXPECT_EQ(parse.Record.Texts, record.Texts);
  EXPECT_EQ(parse.Record.Basis, DayBasis::Actual360);
  EXPECT_EQ(parse.Record.Quote, FirstQuoteName + 1);
}

TEST(WorksheetFileTest, TextsKeepToTheirLines) {
  WorksheetRecord record;
  // The length 7 is given because the text ends in a zero byte, which would otherwise end the
  // literal. Newline, carriage return and zero byte each come back as one space, so the text
  // cannot break its line in two.
  record.Texts[0] = std::string("10\n00\r\0", 7);
  EXPECT_EQ(ParseWorksheet(WorksheetContents(record)).Record.Texts[0], "10 00  ");
}

struct DamageRow {
  const char* name;
  std::string contents;
  std::optional<int> badLine;  // nothing: the file reads cleanly
};
void PrintTo(const DamageRow& row, std::ostream* out) { *out << row.name; }

class WorksheetDamageTest : public testing::TestWithParam<DamageRow> {};

// A damaged line is named; the lines around it still read.
TEST_P(WorksheetDamageTest, NamesTheFirstBadLineAndReadsTheRest) {
  const DamageRow& row = GetParam();
  const WorksheetParse parse = ParseWorksheet("par=500\n" + row.contents + "\ncoupon=6\n");
  EXPECT_EQ(parse.BadLine, row.badLine);
  // This also settles the row that gives par twice: the first value, 500, stays and 600 is the bad
  // line.
  EXPECT_EQ(parse.Record.Texts[0], "500");
  EXPECT_EQ(parse.Record.Texts[1], "6");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorksheetDamageTest,
    testing::Values(
        DamageRow{"no_equals_sign", "maturity 8/1/2030", 2}, DamageRow{"unknown_name", "colour=red", 2},
        DamageRow{"name_given_twice", "par=600", 2}, DamageRow{"basis_beyond_the_table", "basis=5", 2},
        DamageRow{"basis_no_number", "basis=one", 2}, DamageRow{"quote_no_quote_name", "quote=par", 2},
        DamageRow{"zero_byte", std::string("maturity=8/1\0/2030", 18), 2},
        DamageRow{"line_over_the_limit", "issue=" + std::string(5000, '1'), 2},
        DamageRow{"blank_and_comment_lines_read_as_nothing", "\n   \r\n# a note\nbasis=1", std::nullopt}),
    [](const testing::TestParamInfo<DamageRow>& row) { return row.param.name; });

TEST(WorksheetFileTest, SpacesAfterTheLastLineReadAsNothing) {
  // A save written in place pads its new contents with spaces over the old ones.
  const WorksheetParse parse = ParseWorksheet("par=500\nquote=dirty\ndirty=101.5\n" + std::string(300, ' '));
  EXPECT_FALSE(parse.BadLine);
  EXPECT_EQ(parse.Record.Quote, FirstQuoteName + 2);
}

TEST(WorksheetFileTest, LivesBesideTheSettingsFile) {
  const SettingsLocation location = WorksheetLocationFor(
      {"/home/u/.config/parvion/parvion.fig", "/opt/p/parvion.fig", "/home/u/.config/parvion"});
  EXPECT_EQ(location.Path, "/home/u/.config/parvion/parvion.worksheet");
  EXPECT_EQ(location.SiteDefaults, "/opt/p/parvion.worksheet");
  EXPECT_EQ(location.Folder, "/home/u/.config/parvion");
  // With no path to derive from, the result stays empty and does not become a bare file name.
  EXPECT_EQ(WorksheetLocationFor({"", "", ""}).Path, "");
}

TEST(WorksheetFileTest, MissingFileReadsNothingAndNoFailure) {
  const TemporaryFolder folder;
  const WorksheetRead read = ReadWorksheet({(folder / "parvion.worksheet").string(), {}, {}});
  EXPECT_FALSE(read.Failure);
  EXPECT_FALSE(read.Record.Texts[0]);
}

// A damaged file is reported with its line, and kept as .bad by the next save, which replaces it.
TEST(WorksheetFileTest, DamagedFileIsReportedThenKeptAsBad) {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder / "parvion.worksheet";
  const std::string damaged = "par=500\nmaturity\n";
  Store(path, damaged);
  const SettingsLocation location{path.string(), {}, {}};
  const WorksheetRead read = ReadWorksheet(location);
  ASSERT_TRUE(read.Failure);
  EXPECT_NE(read.Detail.find(path.string() + ": line 2 cannot be read"), std::string::npos) << read.Detail;
  EXPECT_EQ(read.Record.Texts[0], "500");

  WorksheetRecord record = read.Record;
  record.Texts[4] = "8/1/2030";
  EXPECT_FALSE(WriteWorksheet(location, record).Failure);
  // The copy holds the damaged bytes as they were, not a rewritten form of what could be read.
  EXPECT_EQ(Contents(folder / "parvion.worksheet.bad"), damaged);
  EXPECT_EQ(Contents(path), WorksheetContents(record));
  EXPECT_FALSE(ReadWorksheet(location).Failure);
}

TEST(WorksheetFileTest, SaveMakesTheConfigFolder) {
  const TemporaryFolder folder;
  const std::filesystem::path settingsFolder = folder / "config" / "parvion";
  const SettingsLocation location{
      (settingsFolder / "parvion.worksheet").string(), {}, settingsFolder.string()};
  WorksheetRecord record;
  record.Texts[0] = "1000";
  ASSERT_FALSE(WriteWorksheet(location, record).Failure);
  EXPECT_EQ(ReadWorksheet(location).Record.Texts[0], "1000");
  // There was no earlier file, so the first save has nothing to keep as .bad.
  EXPECT_FALSE(std::filesystem::exists(settingsFolder / "parvion.worksheet.bad"));
}

}  // namespace
}  // namespace parvion
