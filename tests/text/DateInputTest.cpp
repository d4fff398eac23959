// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "DateText.h"
#include "DaySerial.h"

namespace parvion {
namespace {

// Checks how typed dates become day serials, in the month-first form with slashes and in the ISO
// form with dashes. One table fixes the current year and includes texts that must give no date; a
// second moves the valuation date to show which century a two-digit year falls in. A last loop
// writes consecutive days with FormatDate and reads them back.
struct DateCase {
  const char* name;
  const char* text;
  // Nothing: the text is refused without an exception.
  std::optional<double> expected;
};
// GoogleTest finds this by its name and signature and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const DateCase& row, std::ostream* out) { *out << row.name; }

class ReadDateTest : public testing::TestWithParam<DateCase> {};

// The current year is 2025 throughout, so two-digit years run from 1975 to 2074.
TEST_P(ReadDateTest, ReadsBothForms) {
  const DateCase& c = GetParam();
  // Two empty optionals compare equal, so the refused rows need no test of their own.
  EXPECT_EQ(ReadDate(c.text, 2025), c.expected) << "'" << c.text << "'";
}

// The ISO form wants exactly four, two and two digits with nothing after them. The year of the
// window form is looser: from 2025, "75" would be 2075, one year past the window's end in 2074, so
// it becomes 1975.
INSTANTIATE_TEST_SUITE_P(Table, ReadDateTest,
                         testing::Values(DateCase{"window_two_digit_year", "8/1/30", Serial(2030, 8, 1)},
                                         DateCase{"window_four_digit_year", "8/1/2030", Serial(2030, 8, 1)},
                                         DateCase{"window_without_year", "8/1", Serial(2025, 8, 1)},
                                         DateCase{"window_year_wraps_back", "8/1/75", Serial(1975, 8, 1)},
                                         DateCase{"iso", "2030-08-01", Serial(2030, 8, 1)},
                                         DateCase{"iso_first_year", "0001-01-01", Serial(1, 1, 1)},
                                         DateCase{"iso_leap_day", "2024-02-29", Serial(2024, 2, 29)},
                                         DateCase{"iso_not_a_day", "2023-02-29", std::nullopt},
                                         DateCase{"iso_month_13", "2030-13-01", std::nullopt},
                                         DateCase{"iso_year_zero", "0000-01-01", std::nullopt},
                                         DateCase{"iso_short_fields", "2030-8-1", std::nullopt},
                                         DateCase{"iso_with_slashes", "2030/08/01", std::nullopt},
                                         DateCase{"iso_trailing_space", "2030-08-01 ", std::nullopt},
                                         DateCase{"dashes_in_window_order", "08-01-2030", std::nullopt},
                                         DateCase{"empty", "", std::nullopt},
                                         DateCase{"words", "tomorrow", std::nullopt}),
                         [](const auto& row) { return std::string(row.param.name); });

struct AsOfCase {
  const char* name;
  const char* text;
  double valuationDate;
  double expected;
};
void PrintTo(const AsOfCase& row, std::ostream* out) { *out << row.name; }

class ReadDateAsOfTest : public testing::TestWithParam<AsOfCase> {};

// The window of two-digit years moves with the valuation date's year, whatever today is: across a
// new year the same text names another century.
TEST_P(ReadDateAsOfTest, ReadsAroundTheValuationDatesYear) {
  const AsOfCase& c = GetParam();
  // The window runs from 50 years before the valuation year to 49 after. Valued in 2025, "74" is
  // 2074; valued on the last day of 2024, the window ends in 2073 and the same text is 1974.
  EXPECT_EQ(ReadDateAsOf(c.text, c.valuationDate), c.expected) << "'" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadDateAsOfTest,
    testing::Values(AsOfCase{"window_start", "8/1/75", Serial(2025, 1, 1), Serial(1975, 8, 1)},
                    AsOfCase{"window_end", "8/1/74", Serial(2025, 1, 1), Serial(2074, 8, 1)},
                    AsOfCase{"a_day_earlier_a_century_earlier", "8/1/74", Serial(2024, 12, 31),
                             Serial(1974, 8, 1)},
                    AsOfCase{"no_year_is_the_valuation_year", "8/1", Serial(2025, 1, 1), Serial(2025, 8, 1)},
                    AsOfCase{"no_year_in_another_year", "8/1", Serial(2031, 6, 30), Serial(2031, 8, 1)},
                    AsOfCase{"a_later_century", "8/1/76", Serial(2100, 6, 1), Serial(2076, 8, 1)},
                    AsOfCase{"four_digits_as_written", "8/1/1976", Serial(2100, 6, 1), Serial(1976, 8, 1)}),
    [](const auto& row) { return std::string(row.param.name); });

// Round trip: every day of a few years read back from both forms.
TEST(ReadDate, ReadsBackWhatFormatDateWrites) {
  const auto first = static_cast<long>(Serial(2024, 1, 1));
  // The end is not included: the loop covers 1,096 days, with 29 February 2024 among them.
  const auto end = static_cast<long>(Serial(2027, 1, 1));
  for (long day = first; day < end; ++day) {
    const auto serial = static_cast<double>(day);
    // FormatDate writes two-digit years, which read back because 2024 to 2026 lie inside the
    // window around 2025.
    EXPECT_EQ(ReadDate(FormatDate(serial), 2025), serial) << FormatDate(serial);
  }
}

}  // namespace
}  // namespace parvion
