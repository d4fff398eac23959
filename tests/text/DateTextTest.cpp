// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "DateText.h"
#include "DaySerial.h"

namespace parvion {
namespace {

using namespace std::chrono;

// Checks the conversion between date texts and day serials in both directions. Tables give
// ParseDate texts it must accept, texts it must refuse, and long texts whose refusal has to quote
// them shortened. The tests after them cover the formatting functions, mostly by reading their
// output back, and end with the system clock. Serial, from the calendar, supplies the expected day
// numbers.
struct AcceptedCase {
  const char* name;
  const char* text;
  // Supplies a missing year and places the window for two-digit ones, from 50 years before it to
  // 49 after.
  int currentYear;
  double expected;
};
void PrintTo(const AcceptedCase& row, std::ostream* out) { *out << row.name; }

class ParseDateAccepts : public testing::TestWithParam<AcceptedCase> {};

TEST_P(ParseDateAccepts, GivesTheDate) {
  const AcceptedCase& c = GetParam();
  EXPECT_EQ(ParseDate(c.text, c.currentYear), c.expected) << "'" << c.text << "' in " << c.currentYear;
}

// With 2099 the window is 2049 to 2148, so "48" is 2148 and "49" is 2049. Only one or two digits
// are placed in a window: "016" is the year 16, while "16" would be 2016.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseDateAccepts,
    testing::Values(AcceptedCase{"four_digit_year", "8/1/2015", 2025, Serial(2015, 8, 1)},
                    AcceptedCase{"blanks_and_trailing_separator", " 8 / 1 / 2015 / ", 2025,
                                 Serial(2015, 8, 1)},
                    AcceptedCase{"leap_day", "2/29/2024", 2025, Serial(2024, 2, 29)},
                    AcceptedCase{"century_leap_day", "2/29/2000", 2025, Serial(2000, 2, 29)},
                    AcceptedCase{"no_year_takes_current", "8/1", 2025, Serial(2025, 8, 1)},
                    AcceptedCase{"window_start", "3/15/75", 2025, Serial(1975, 3, 15)},
                    AcceptedCase{"window_end", "3/15/74", 2025, Serial(2074, 3, 15)},
                    AcceptedCase{"two_zero_digits", "1/9/00", 2025, Serial(2000, 1, 9)},
                    AcceptedCase{"two_digit_year", "3/15/16", 2025, Serial(2016, 3, 15)},
                    AcceptedCase{"window_across_a_century", "3/15/48", 2099, Serial(2148, 3, 15)},
                    AcceptedCase{"window_start_in_late_century", "3/15/49", 2099, Serial(2049, 3, 15)},
                    AcceptedCase{"window_in_early_century", "3/15/51", 2001, Serial(1951, 3, 15)},
                    AcceptedCase{"window_in_early_century_wraps", "3/15/50", 2001, Serial(2050, 3, 15)},
                    AcceptedCase{"three_digit_year_as_written", "1/1/016", 2025, Serial(16, 1, 1)},
                    AcceptedCase{"leading_zeros_read_past", "00008/1/2015", 2025, Serial(2015, 8, 1)},
                    AcceptedCase{"epoch", "12/30/1899", 2025, 0},
                    AcceptedCase{"first_year", "1/1/0001", 2025, Serial(1, 1, 1)},
                    AcceptedCase{"last_day", "12/31/9999", 2025, Serial(9999, 12, 31)}),
    [](const auto& row) { return std::string(row.param.name); });

struct RejectedCase {
  const char* name;
  std::string text;
  std::string shown{};  // as the message names it, when not as written: control characters escaped
};
void PrintTo(const RejectedCase& row, std::ostream* out) { *out << row.name; }

class ParseDateRejects : public testing::TestWithParam<RejectedCase> {};

TEST_P(ParseDateRejects, FailsWithTheTextInTheMessage) {
  const RejectedCase& c = GetParam();
  try {
    ParseDate(c.text, 2025);
    // FAIL records the failure and returns without throwing, so the handler below does not see it.
    // An exception other than ConvertError also fails the test.
    FAIL() << "accepted '" << c.text << "'";
  } catch (const ConvertError& error) {
    // An empty shown means that the message quotes the text unchanged.
    EXPECT_EQ(std::string(error.what()),
              "'" + (c.shown.empty() ? c.text : c.shown) + "' is not a valid date");
  }
}

// 257 would become 1, a valid January, if the month were narrowed to a byte before its range
// check. 1900 divides by 100 but not by 400, so it has no leap day.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseDateRejects,
    testing::Values(RejectedCase{"empty", ""}, RejectedCase{"prompt_text", "Enter Date"},
                    RejectedCase{"dash_separator", "3-15-16"}, RejectedCase{"month_13", "13/1/20"},
                    RejectedCase{"no_leap_day", "2/29/2023"}, RejectedCase{"century_not_leap", "2/29/1900"},
                    RejectedCase{"day_zero", "1/0/2020"}, RejectedCase{"day_32", "1/32/2020"},
                    RejectedCase{"fifth_digit_is_not_a_separator", "12345/1/20"},
                    RejectedCase{"year_zero", "1/1/0000"}, RejectedCase{"five_digit_year", "1/1/10000"},
                    RejectedCase{"trailing_separator_needs_year", "8/1/"},
                    RejectedCase{"letters_after", "8/1/2015x"}, RejectedCase{"only_month", "8"},
                    RejectedCase{"tab_is_not_a_blank", "\t8/1/2015", "\\t8/1/2015"},
                    RejectedCase{"month_that_wraps_a_byte", "257/1/2020"},
                    RejectedCase{"control_character", "8/1\x01/15", "8/1\\x01/15"}),
    [](const auto& row) { return std::string(row.param.name); });

struct QuotedCase {
  const char* name;
  std::string text;
  std::string quoted;  // as the message names it
};
void PrintTo(const QuotedCase& row, std::ostream* out) { *out << row.name; }

class ParseDateQuotes : public testing::TestWithParam<QuotedCase> {};

// The message a text is refused with; "accepted" when it is a date.
std::string Refusal(const std::string& text) {
  try {
    ParseDate(text, 2025);
  } catch (const ConvertError& error) {
    // The message is copied into the returned string before the exception is destroyed.
    return error.what();
  }
  // This cannot equal an expected message, since those end in "is not a valid date", so an
  // accepted text fails the comparison.
  return "accepted";
}

TEST_P(ParseDateQuotes, ShortensALongTextInTheMessage) {
  EXPECT_EQ(Refusal(GetParam().text), GetParam().quoted + " is not a valid date");
}

// Repeats whole pieces, which the string constructor for a single char cannot do with a letter of
// two bytes.
std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string Forty = Repeated("0123456789", 4);
const std::string Ellipsis = "\u2026";
const std::string LetterE = "\u00e9";  // two bytes in UTF-8

// The limit counts characters, not bytes: 45 two-byte letters are cut to 40, which is 80 bytes.
// Exactly 40 characters are quoted whole, without an ellipsis.
INSTANTIATE_TEST_SUITE_P(Table, ParseDateQuotes,
                         testing::Values(QuotedCase{"forty_characters_whole", Forty, "'" + Forty + "'"},
                                         QuotedCase{"forty_one_cut_to_forty", Forty + "x",
                                                    "'" + Forty + Ellipsis + "'"},
                                         QuotedCase{"megabyte_line", Forty + std::string(1 << 20, '7'),
                                                    "'" + Forty + Ellipsis + "'"},
                                         QuotedCase{"letters_never_split", Repeated(LetterE, 45),
                                                    "'" + Repeated(LetterE, 40) + Ellipsis + "'"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FormatDate, MonthDayAndTwoDigitYear) {
  EXPECT_EQ(FormatDate(Serial(2035, 3, 5)), "3/5/35");
  EXPECT_EQ(FormatDate(Serial(2015, 8, 1)), "8/1/15");
  EXPECT_EQ(FormatDate(Serial(2000, 1, 9)), "1/9/00");
  // Serial 0 lies in 1899, so two digits lose its century; read around 2025, this text would mean
  // 1999.
  EXPECT_EQ(FormatDate(0), "12/30/99");
}

TEST(FormatFullDate, ReadsBackAsTheSameDateInAnyYear) {
  // The year 16 is the hard one: written as "16" it would be moved into the window around the
  // current year, so the text needs more digits.
  for (const double serial :
       {Serial(2080, 8, 1), Serial(1975, 3, 15), Serial(16, 1, 1), Serial(9999, 12, 31)}) {
    for (const int currentYear : {1950, 2025, 2099}) {
      EXPECT_EQ(ParseDate(FormatFullDate(serial), currentYear), serial)
          << FormatFullDate(serial) << " in " << currentYear;
    }
  }
  EXPECT_EQ(FormatFullDate(Serial(2080, 8, 1)), "8/1/2080");
}

TEST(AppendIsoDate, ReadsBackAsTheSameDate) {
  const auto iso = [](double serial) {
    // The text already there shows that AppendIsoDate adds to the string; the three characters of
    // "on " are then cut off.
    std::string text = "on ";
    AppendIsoDate(text, serial);
    return text.substr(3);
  };
  for (const double serial :
       {Serial(2080, 8, 1), Serial(1975, 12, 15), Serial(16, 1, 9), Serial(9999, 12, 31)})
    EXPECT_EQ(ReadDate(iso(serial), 2025), serial) << iso(serial);
  EXPECT_EQ(iso(Serial(2030, 8, 1)), "2030-08-01");
}

// Serials beyond about 10,000 years either way are clamped there; one that is not a number is day 0.
TEST(FormatDate, OutOfCalendarSerialsAreClamped) {
  EXPECT_EQ(FormatFullDate(-1e300), "8/21/-8094");
  EXPECT_EQ(FormatFullDate(1e300), "5/10/11893");
  EXPECT_EQ(FormatDate(1e300), "5/10/93");
  // Not a number becomes day 0, hence the same text as FormatDate(0).
  EXPECT_EQ(FormatDate(std::numeric_limits<double>::quiet_NaN()), "12/30/99");
  // Rounding down gives day -1; dropping the fraction would give day 0, which is 12/30/1899.
  EXPECT_EQ(FormatFullDate(-0.5), "12/29/1899");  // a fraction of a day counts towards the past
}

TEST(FormatDate, EveryDayOfTheWindowReadsBack) {
  constexpr int currentYear = 2025;
  const auto first = static_cast<long>(Serial(1975, 1, 1));
  const auto last = static_cast<long>(Serial(2074, 12, 31));
  for (long day = first; day <= last; ++day) {
    const auto s = static_cast<double>(day);
    // ASSERT stops at the first wrong day instead of reporting up to 36,525 of them. One day
    // further, 1/1/2075 would be written "1/1/75" and read back as 1975.
    ASSERT_EQ(ParseDate(FormatDate(s), currentYear), s) << FormatDate(s);
  }
}

TEST(SystemClock, TodayIsAWholeDayOfTheCurrentYear) {
  const Clock& clock = SystemClock();
  const double today = clock.Today();
  // The cast drops any fraction of a day, so the two are equal only for a whole serial.
  EXPECT_EQ(today, static_cast<double>(static_cast<long long>(today)));
  const std::string text = FormatDate(today);
  // The text carries its own year, and CurrentYear only picks the century, so a new year starting
  // between the two clock calls does not upset the result.
  EXPECT_EQ(ParseDate(text, clock.CurrentYear()), today);
}

}  // namespace
}  // namespace parvion
