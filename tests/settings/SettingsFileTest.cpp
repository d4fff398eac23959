// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "NumberText.h"
#include "SettingsFile.h"
#include "SettingsFolder.h"
#include "ThisProgram.h"

namespace parvion {
namespace {

TEST_F(SettingsFileTest, WritesTheDefaultsByteForByte) {
  const SettingsWrite written = WriteSettings(path_, Defaults);
  // The streamed text is evaluated only when the assertion fails, so the optional is dereferenced
  // only when it holds a failure.
  ASSERT_FALSE(written.Failure) << *written.Failure;
  EXPECT_EQ(Get(), DefaultFile);
  // Nothing but the settings file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileTest, SaveThenLoadRestoresEveryField) {
  // Every value differs from Defaults, so a field that was skipped or swapped shows up. The blanks
  // around the maturity must survive, and a third has no finite decimal form.
  const SettingsRecord record{-13, 2000, 1000.4L, 5.2549L, 20, " 3/15/35 ", 1.0L / 3};
  ASSERT_FALSE(WriteSettings(path_, record).Failure);
  SettingsRecord stored;
  const SettingsRead read = ReadSettings(path_, stored);
  EXPECT_FALSE(read.Failure);
  // The count separates a full read from one that stopped early.
  EXPECT_EQ(read.FieldsRead, 7);
  EXPECT_EQ(stored.WindowTop, -13);
  EXPECT_EQ(stored.WindowLeft, 2000);
  EXPECT_EQ(stored.ParValue, 1000.4L);
  EXPECT_EQ(stored.CouponRate, 5.2549L);
  EXPECT_EQ(stored.PaymentFrequency, 20);
  EXPECT_EQ(stored.MaturityText, " 3/15/35 ");
  // The file keeps 15 significant digits of a real, so a third comes back rounded and would not
  // equal 1.0L / 3. Both sides are therefore compared as the text the file would hold.
  EXPECT_EQ(FormatFileReal(stored.MarketRate), FormatFileReal(1.0L / 3));
}

TEST_F(SettingsFileTest, MissingFileReadsNothingAndIsNoFailure) {
  SettingsRecord stored;
  const SettingsRead read = ReadSettings(path_, stored);
  // The count tells a missing file from an empty one: an empty file counts as seven fields read,
  // all zero or blank.
  EXPECT_EQ(read.FieldsRead, 0);
  EXPECT_FALSE(read.Failure);
}

// Which text stands for the maturity is the session's choice: the file stores what it is given.
TEST_F(SettingsFileTest, MaturityTextIsStoredAsGiven) {
  SettingsRecord record = Defaults;
  record.MaturityText = "abc";
  ASSERT_FALSE(WriteSettings(path_, record).Failure);
  SettingsRecord stored;
  ReadSettings(path_, stored);
  EXPECT_EQ(stored.MaturityText, "abc");
}

// Built by length, because a string made from the literal "\0" would stop at the zero byte and be
// empty.
const std::string Zero(1, '\0');

// Only the first fieldsRead fields of expected are compared, so a row that fails early can name
// Defaults whatever its contents are.
struct ReadCase {
  const char* name;
  std::string contents;
  int fieldsRead;
  const char* failure;      // nullptr: none
  SettingsRecord expected;  // the fields read
};
// GoogleTest finds this by the row's namespace and prints the name on a failure, instead of a dump
// of the row, whose contents can be a megabyte.
void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class SettingsReadTest : public SettingsFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, ReadsFieldsInOrder) {
  const ReadCase& c = GetParam();
  Put(c.contents);
  SettingsRecord stored;
  const SettingsRead read = ReadSettings(path_, stored);
  EXPECT_EQ(read.FieldsRead, c.fieldsRead);
  if (c.failure != nullptr) {
    ASSERT_TRUE(read.Failure);
    EXPECT_EQ(*read.Failure, c.failure);
  } else {
    EXPECT_FALSE(read.Failure) << *read.Failure;
  }
  const SettingsRecord& r = stored;
  const SettingsRecord& e = c.expected;
  if (c.fieldsRead > 0) {
    EXPECT_EQ(r.WindowTop, e.WindowTop);
  }
  if (c.fieldsRead > 1) {
    EXPECT_EQ(r.WindowLeft, e.WindowLeft);
  }
  if (c.fieldsRead > 2) {
    EXPECT_EQ(r.ParValue, e.ParValue);
  }
  if (c.fieldsRead > 3) {
    EXPECT_EQ(r.CouponRate, e.CouponRate);
  }
  if (c.fieldsRead > 4) {
    EXPECT_EQ(r.PaymentFrequency, e.PaymentFrequency);
  }
  if (c.fieldsRead > 5) {
    EXPECT_EQ(r.MaturityText, e.MaturityText);
  }
  if (c.fieldsRead > 6) {
    EXPECT_EQ(r.MarketRate, e.MarketRate);
  }
}

// Running out of file is no failure: after five lines the maturity reads as empty and the market
// rate as 0, and both are counted, giving 7. A blank ends a number, so "2 coupons a year" reads as
// 2, whereas "4.68%" is one bad token and leaves the count at 6.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsReadTest,
    testing::Values(
        ReadCase{"default_file", DefaultFile, 7, nullptr, Defaults},
        ReadCase{"unix_line_ends", "10\n10\n1000\n5.25\n2\n8/1/2015\n4.68\n", 7, nullptr, Defaults},
        ReadCase{"five_lines", "10\r\n10\r\n1000\r\n5.25\r\n2\r\n", 7, nullptr,
                 SettingsRecord{10, 10, 1000, 5.25L, 2, "", 0}},
        ReadCase{"empty_file", "", 7, nullptr, SettingsRecord{0, 0, 0, 0, 0, "", 0}},
        ReadCase{"thousands_separator", "10\r\n10\r\n1,000\r\n5.25\r\n", 2, "Invalid numeric input",
                 Defaults},
        ReadCase{"frequency_out_of_range_kept", "1\r\n2\r\n3\r\n4\r\n20\r\n8/1/2015\r\n5\r\n", 7, nullptr,
                 SettingsRecord{1, 2, 3, 4, 20, "8/1/2015", 5}},
        ReadCase{"words_after_a_number",
                 "10\r\n10\r\n1000\r\n5.25\r\n2 coupons a year\r\n8/1/2015\r\n4.68\r\n", 7, nullptr,
                 Defaults},
        ReadCase{"numbers_may_span_blank_lines",
                 "\r\n\r\n 10\r\n\t10\r\n1000\r\n5.25\r\n2\r\n8/1/2015\r\n4.68\r\n", 7, nullptr, Defaults},
        ReadCase{"maturity_keeps_its_blanks", "10\r\n10\r\n1000\r\n5.25\r\n2\r\n  abc \r\n4.68\r\n", 7,
                 nullptr, SettingsRecord{10, 10, 1000, 5.25L, 2, "  abc ", 4.68L}},
        ReadCase{"bad_market_rate", "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2015\r\n4.68%\r\n", 6,
                 "Invalid numeric input", Defaults},
        ReadCase{"binary", std::string("\x01\xff\x00\x7f", 4), 0, "Invalid numeric input", Defaults},
        // A zero byte is damage wherever it is in a line: never a blank that ends a number.
        ReadCase{"zero_byte_after_a_number", "10\r\n2" + Zero + " 00\r\n1000\r\n", 1, "Invalid numeric input",
                 Defaults},
        ReadCase{"zero_byte_in_a_blank_line", "10\r\n" + Zero + "\r\n10\r\n1000\r\n", 1,
                 "Invalid numeric input", Defaults},
        ReadCase{"zero_byte_in_the_maturity", "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/" + Zero + "2015\r\n", 5,
                 "Invalid numeric input", Defaults},
        ReadCase{"zero_byte_after_the_last_number",
                 "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2015\r\n4.68" + Zero + "\r\n", 6,
                 "Invalid numeric input", Defaults},
        ReadCase{"megabyte_line", std::string(1 << 20, '7') + "\r\n", 0, "Invalid numeric input", Defaults},
        ReadCase{"long_token_cut_at_32", "1234567890123456789012345678901234567890\r\n", 0,
                 "Invalid numeric input", Defaults}),
    [](const auto& row) { return std::string(row.param.name); });

// Each field, with the blank lines before it and the rest of its line, fits in 4096 bytes; a
// number's token in 32 characters (integer) or 64 (real). Past a limit nothing is read, and no
// shorter text is ever taken for the number.
const std::string FiveLines = "10\r\n10\r\n1000\r\n5.25\r\n2\r\n";
// 29 zeros and "100" make 32 characters, so the length reaches the limit while the value still
// fits an integer. With three more zeros in front, a reader that cut at 32 would see only zeros
// and return 0 instead of 100.
const std::string ThirtyTwoDigits = std::string(29, '0') + "100";
// 60 zeros and "5.25" make 64 characters, the longest real accepted.
const std::string SixtyFourCharacters = std::string(60, '0') + "5.25";

INSTANTIATE_TEST_SUITE_P(
    Limits, SettingsReadTest,
    testing::Values(
        ReadCase{"integer_of_32_characters", ThirtyTwoDigits + "\r\n", 7, nullptr,
                 SettingsRecord{100, 0, 0, 0, 0, "", 0}},
        ReadCase{"integer_of_35_characters_is_not_cut", "000" + ThirtyTwoDigits + "\r\n", 0,
                 "Invalid numeric input", Defaults},
        ReadCase{"real_of_64_characters", "1\r\n2\r\n" + SixtyFourCharacters + "\r\n", 7, nullptr,
                 SettingsRecord{1, 2, 5.25L, 0, 0, "", 0}},
        ReadCase{"real_of_70_zeros_is_not_cut", "1\r\n2\r\n0." + std::string(70, '0') + "5\r\n", 2,
                 "Invalid numeric input", SettingsRecord{1, 2, 0, 0, 0, "", 0}},
        ReadCase{"maturity_line_filling_its_4096_bytes", FiveLines + std::string(4094, 'x') + "\r\n4.68\r\n",
                 7, nullptr, SettingsRecord{10, 10, 1000, 5.25L, 2, std::string(4094, 'x'), 4.68L}},
        ReadCase{"maturity_line_one_byte_too_long", FiveLines + std::string(4095, 'x') + "\r\n4.68\r\n", 5,
                 "Invalid numeric input", Defaults},
        ReadCase{"maturity_line_of_a_megabyte", FiveLines + std::string(1 << 20, 'x') + "\r\n4.68\r\n", 5,
                 "Invalid numeric input", Defaults},
        ReadCase{"words_after_a_number_too_long", "10\r\n10\r\n1000\r\n5.25\r\n2 " + std::string(5000, 'w'),
                 4, "Invalid numeric input", Defaults},
        ReadCase{"blank_lines_before_a_number_too_many", std::string(4096, '\n') + "10\r\n", 0,
                 "Invalid numeric input", Defaults},
        ReadCase{"last_line_ends_the_reading", DefaultFile + "market 1\r\n" + std::string(1 << 20, 'z'), 7,
                 nullptr, Defaults}),
    [](const auto& row) { return std::string(row.param.name); });

// Line 8 holds the method: written only for the market's, so that the estimate's file is the seven
// lines every earlier build reads (and they read no further than line 7).
TEST_F(SettingsFileTest, MarketMethodIsAnEighthLine) {
  SettingsRecord record = Defaults;
  record.MarketMethod = true;
  // The highest basis the reader accepts: the method table below has basis 5 refused.
  record.DayBasis = DayBasis::EuropeanThirty360;
  ASSERT_FALSE(WriteSettings(path_, record).Failure);
  EXPECT_EQ(Get(), DefaultFile + "market 4\r\n");
  SettingsRecord stored;
  const SettingsRead read = ReadSettings(path_, stored);
  EXPECT_FALSE(read.Failure) << *read.Failure;
  EXPECT_EQ(read.FieldsRead, 7);
  EXPECT_TRUE(stored.MarketMethod);
  EXPECT_EQ(stored.DayBasis, DayBasis::EuropeanThirty360);
}

struct MethodLineCase {
  const char* name;
  std::string afterLine7;
  bool readable;
  bool market;
  int basis;  // when market
};
void PrintTo(const MethodLineCase& row, std::ostream* out) { *out << row.name; }

class MethodLineTest : public SettingsFileTest, public testing::WithParamInterface<MethodLineCase> {};

// A file of seven lines reads as the estimate; a line 8 that cannot be read is a failure, with all
// seven fields read, and the estimate too.
TEST_P(MethodLineTest, ReadsTheMethodOrTheEstimate) {
  const MethodLineCase& c = GetParam();
  Put(DefaultFile + c.afterLine7);
  SettingsRecord stored;
  stored.MarketMethod = !c.market;  // what the reader must replace
  const SettingsRead read = ReadSettings(path_, stored);
  EXPECT_EQ(read.FieldsRead, 7);
  if (c.readable) {
    EXPECT_FALSE(read.Failure) << *read.Failure;
  } else {
    ASSERT_TRUE(read.Failure);
    EXPECT_EQ(*read.Failure, "Invalid numeric input");
    // The detail names the file and the line, since the failure text is the same as for a bad
    // number in the first seven lines.
    EXPECT_EQ(read.Detail, "Reading " + path_ + ": line 8, the method, cannot be read");
  }
  EXPECT_EQ(stored.MarketMethod, c.market);
  if (c.market) {
    EXPECT_EQ(Number(stored.DayBasis), c.basis);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MethodLineTest,
    testing::Values(MethodLineCase{"seven_lines_are_the_estimate", "", true, false, 0},
                    MethodLineCase{"market_on_each_basis_0", "market 0\r\n", true, true, 0},
                    MethodLineCase{"market_on_basis_3_unix_line_end", "market 3\n", true, true, 3},
                    MethodLineCase{"market_without_a_line_end", "market 2", true, true, 2},
                    MethodLineCase{"blank_lines_before_it", "\r\n\r\n market  1 \r\n", true, true, 1},
                    MethodLineCase{"estimate_named", "estimate\r\n", true, false, 0},
                    MethodLineCase{"blank_lines_only", "\r\n  \r\n", true, false, 0},
                    MethodLineCase{"zero_bytes_only", std::string(8192, '\0'), true, false, 0},
                    MethodLineCase{"zero_byte_in_it", "market" + Zero + " 1\r\n", false, false, 0},
                    MethodLineCase{"zero_byte_before_it", Zero + "market 1\r\n", false, false, 0},
                    MethodLineCase{"basis_5", "market 5\r\n", false, false, 0},
                    MethodLineCase{"basis_missing", "market\r\n", false, false, 0},
                    MethodLineCase{"basis_not_a_number", "market x\r\n", false, false, 0},
                    MethodLineCase{"words_after_the_basis", "market 1 2\r\n", false, false, 0},
                    MethodLineCase{"upper_case", "MARKET 1\r\n", false, false, 0},
                    MethodLineCase{"line_past_its_4096_bytes", std::string(5000, 'm'), false, false, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsFileTest, DirectoryInPlaceOfTheFile) {
  // The directory takes the settings file's own name, so neither opening it nor replacing it can
  // succeed.
  fs::create_directory(path_);
  SettingsRecord stored;
  const SettingsRead read = ReadSettings(path_, stored);
  ASSERT_TRUE(read.Failure);
  EXPECT_EQ(*read.Failure, "File access denied");
  const SettingsWrite written = WriteSettings(path_, Defaults);
  ASSERT_TRUE(written.Failure);
  EXPECT_EQ(*written.Failure, "File access denied");
  EXPECT_TRUE(fs::is_directory(path_));
  // The one entry is the directory itself: the failed save left no file of its own behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileTest, FolderThatDoesNotExist) {
  // Saving to a plain path does not create the missing parent; the save that takes a
  // SettingsLocation makes its folder first.
  const SettingsWrite written = WriteSettings((folder_ / "missing" / "parvion.fig").string(), Defaults);
  ASSERT_TRUE(written.Failure);
  EXPECT_EQ(*written.Failure, "Invalid filename");
}

// A file-size limit fails the write part-way, even for root: the old file must survive whole, and
// with the program's start-up call the limit is a failure to report, not the end of the program.
TEST_F(SettingsFileTest, FailedWriteKeepsTheOldFile) {
  // Three lines that differ from the defaults, so a partial overwrite cannot pass for the old
  // file.
  const std::string old = "1\r\n2\r\n 3.00000000000000E+0000\r\n";
  Put(old);
  // The limit is set in a child because it holds for the whole process and would otherwise also
  // hit the tests that follow.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status and leaves by _exit, so it never reaches the
  // parent's checks and runs no destructors or exit handlers.
  if (child == 0) {
    // This must come before the write: passing the limit raises SIGXFSZ, which by default ends the
    // process. With the signal ignored, the write returns an error instead.
    IgnoreFileSizeSignal();
    const rlimit limit{40, 40};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const SettingsWrite written = WriteSettings(path_, Defaults);
    ::_exit(written.Failure && *written.Failure == "Disk full" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status means something only after a normal exit, so a child killed by a signal counts
  // as a failure too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail with Disk full";
  EXPECT_EQ(Get(), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// Only a dot in the last part of the path starts an extension. In "/opt/v1.2/parvion" the dot
// belongs to a folder, and cutting at it would give "/opt/v1.fig".
TEST(SettingsPathFor, ReplacesOrAppendsTheExtension) {
  EXPECT_EQ(SettingsPathFor("/opt/parvion/bin/parvion"), "/opt/parvion/bin/parvion.fig");
  EXPECT_EQ(SettingsPathFor("/opt/parvion/parvion.exe"), "/opt/parvion/parvion.fig");
  EXPECT_EQ(SettingsPathFor("/opt/v1.2/parvion"), "/opt/v1.2/parvion.fig");
}

}  // namespace
}  // namespace parvion
