// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "NumberText.h"

namespace parvion {
namespace {

// Table-driven checks of number reading, rounding and writing, ending with round trips that feed
// written text back to the reader. In the four named tables, a row passes from testing::Values
// through GetParam into its suite's TEST_P body, which calls the function under test and compares
// the result exactly, without tolerance. A row's name becomes the test's name through the suite's
// lambda, so it must be unique in its table and hold only letters, digits and underscores. Rows
// share no state and may run in any order.
struct RealCase {
  const char* name;
  // A std::string, because the embedded_nul row needs a length of 2 for "1\0"; a plain C string
  // would end before the NUL.
  std::string text;
  // On an error this is still checked: the digits read before the stop, as a whole number without
  // point or sign, so "1.5x" expects 15 and "-2x" expects 2.
  long double value;
  // Zero when the whole text was read, otherwise the 1-based position of the offending character.
  // Text that ends too early points one past its end: "" gives 1 and "1e" gives 3.
  int errorPos;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const RealCase& row, std::ostream* out) { *out << row.name; }

class ParseRealTest : public testing::TestWithParam<RealCase> {};

TEST_P(ParseRealTest, ValueAndErrorPosition) {
  const RealCase& c = GetParam();
  const RealParse parsed = ParseReal(c.text);
  EXPECT_EQ(parsed.ErrorPos, c.errorPos) << "text '" << c.text << "'";
  // Expected fractions carry the L suffix: where long double is wider than double, 4.68 and 4.68L
  // are different values and this exact comparison would fail.
  EXPECT_EQ(parsed.Value, c.value) << "text '" << c.text << "'";
}

// Numbers out of range are refused only after the whole text is read, so the position is one past
// the end: "1.8e308" has 7 characters and expects 8, with its digits 18 as the value. The largest
// double, 1.7976931348623157e308, is refused too, since at 15 digits it rounds up to
// 1.79769313486232e308, above the range. Digits too many for a finite value are capped at
// LargestReal, as with 400 nines.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseRealTest,
    testing::Values(
        RealCase{"plain", "1000", 1000, 0}, RealCase{"fraction", "5.25", 5.25L, 0},
        RealCase{"not_binary_exact", "4.68", 4.68L, 0}, RealCase{"leading_spaces_skipped", "   7", 7, 0},
        RealCase{"signed", "-3", -3, 0}, RealCase{"plus", "+2.5", 2.5L, 0},
        RealCase{"exponent_with_sign", "1E+05", 100000, 0}, RealCase{"negative_exponent", "25e-1", 2.5L, 0},
        RealCase{"zero_point_zero", "0.0", 0, 0}, RealCase{"lone_point", ".", 0, 0},
        RealCase{"lone_exponent", "e5", 0, 0}, RealCase{"trailing_point", "5.", 5, 0},
        RealCase{"leading_point", ".5", 0.5L, 0}, RealCase{"tiny_underflows_to_zero", "1e-99999", 0, 0},
        RealCase{"empty", "", 0, 1}, RealCase{"only_spaces", "   ", 0, 4}, RealCase{"lone_plus", "+", 0, 2},
        RealCase{"trailing_space", "7 ", 7, 2}, RealCase{"tab_not_skipped", "\t7", 0, 1},
        RealCase{"exponent_without_digits", "1e", 1, 3}, RealCase{"comma_never_accepted", "1,5", 1, 2},
        RealCase{"thousands_separator", "10,000", 10, 3}, RealCase{"letter_after_digits", "12a", 12, 3},
        RealCase{"error_value_ignores_point", "1.5x", 15, 4},
        RealCase{"error_value_has_no_sign", "-2x", 2, 3}, RealCase{"letters", "abc", 0, 1},
        RealCase{"second_point", "1.2.3", 12, 4}, RealCase{"overflow_is_rejected", "1e5000", 1, 7},
        RealCase{"embedded_nul", std::string("1\0", 2), 1, 2},
        RealCase{"error_value_stays_finite", std::string(6000, '9') + "x", LargestReal, 6001},
        // The window shows a double: beyond its range a number could only show as INF.
        RealCase{"beyond_double_rejected", "1e4000", 1, 7},
        RealCase{"negative_beyond_double_rejected", "-1e4000", 1, 8},
        RealCase{"just_above_largest_rejected", "1.8e308", 18, 8},
        RealCase{"largest_double_rejected_as_it_shows_rounded_up", "1.7976931348623157e308",
                 17976931348623157.0L, 23},
        RealCase{"many_digits_rejected", std::string(400, '9'), LargestReal, 401},
        RealCase{"largest_accepted", "1.79769313486231e308", LargestReal, 0},
        RealCase{"negative_largest_accepted", "-1.79769313486231E+0308", -LargestReal, 0}),
    [](const auto& row) { return std::string(row.param.name); });

struct IntegerCase {
  const char* name;
  std::string text;
  // Hexadecimal text fills the 32 bits directly, so "$80000000" sets just the top bit and reads as
  // the smallest integer, while decimal text has to stay within the signed range.
  std::int32_t value;
  int errorPos;
};
void PrintTo(const IntegerCase& row, std::ostream* out) { *out << row.name; }

class ParseIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ValueAndErrorPosition) {
  const IntegerCase& c = GetParam();
  const IntegerParse parsed = ParseInteger(c.text);
  EXPECT_EQ(parsed.ErrorPos, c.errorPos) << "text '" << c.text << "'";
  EXPECT_EQ(parsed.Value, c.value) << "text '" << c.text << "'";
}

// Overflow stops at the digit that does not fit: "2147483648" keeps 214748364 and reports position
// 10. For "$123456789" the ninth digit is also at position 10, because the dollar sign counts as a
// character. Leading zeros don't use up the eight hexadecimal digits. The sign matters to the
// decimal limit: 2147483648 is accepted only with a minus.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseIntegerTest,
    testing::Values(IntegerCase{"decimal", "12", 12, 0}, IntegerCase{"spaces_and_sign", "  -7", -7, 0},
                    IntegerCase{"dollar_hex", "$C", 12, 0}, IntegerCase{"zero_x_hex", "0x1F", 31, 0},
                    IntegerCase{"x_hex", "Xff", 255, 0},
                    IntegerCase{"hex_high_bit_is_negative", "$80000000",
                                std::numeric_limits<std::int32_t>::min(), 0},
                    IntegerCase{"hex_sign_not_applied", "-$10", 16, 0},
                    IntegerCase{"hex_leading_zeros_not_counted", "$000000001", 1, 0},
                    IntegerCase{"hex_ninth_digit", "$123456789", 0x12345678, 10},
                    IntegerCase{"largest", "2147483647", 2147483647, 0},
                    IntegerCase{"smallest", "-2147483648", std::numeric_limits<std::int32_t>::min(), 0},
                    IntegerCase{"overflow", "2147483648", 214748364, 10}, IntegerCase{"empty", "", 0, 1},
                    IntegerCase{"hex_without_digits", "$", 0, 2}, IntegerCase{"fraction", "3.5", 3, 2},
                    IntegerCase{"error_value_has_no_sign", "-4x", 4, 3},
                    IntegerCase{"trailing_space", "2 ", 2, 2}),
    [](const auto& row) { return std::string(row.param.name); });

struct RoundCase {
  const char* name;
  double value;
  // The power of ten of the last place kept: 0 rounds to units, -3 to thousandths and 2 to
  // hundreds.
  int digit;
  double expected;
};
void PrintTo(const RoundCase& row, std::ostream* out) { *out << row.name; }

class RoundToDigitsTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundToDigitsTest, RoundsHalvesToEven) {
  const RoundCase& c = GetParam();
  EXPECT_EQ(RoundToDigits(c.value, c.digit), c.expected) << c.value << " at digit " << c.digit;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundToDigitsTest,
    testing::Values(RoundCase{"half_up_to_even", 1287.5, 0, 1288},
                    RoundCase{"half_down_to_even", 1026.5, 0, 1026}, RoundCase{"two_and_a_half", 2.5, 0, 2},
                    RoundCase{"three_and_a_half", 3.5, 0, 4}, RoundCase{"negative_half", -2.5, 0, -2},
                    RoundCase{"below_half", 1000.4, 0, 1000}, RoundCase{"worked_result", 1288.75, 0, 1289},
                    RoundCase{"three_decimals_kept", 5.25, -3, 5.25},
                    RoundCase{"three_decimals_rounded", 5.2549, -3, 5.255},
                    RoundCase{"hundreds", 1250, 2, 1200},
                    RoundCase{"beyond_64_bits_unchanged", 1e19, 0, 1e19}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RoundToDigits, NanAndInfinityPassThrough) {
  // NaN is unequal even to itself, so EXPECT_EQ could not check this one.
  EXPECT_TRUE(std::isnan(RoundToDigits(std::numeric_limits<double>::quiet_NaN(), 0)));
  EXPECT_EQ(RoundToDigits(std::numeric_limits<double>::infinity(), 0),
            std::numeric_limits<double>::infinity());
}

struct FormatCase {
  const char* name;
  long double value;
  const char* display;
  const char* file;
};
void PrintTo(const FormatCase& row, std::ostream* out) { *out << row.name; }

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, DisplayAndFileForms) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatDisplay(c.value), c.display);
  EXPECT_EQ(FormatFileReal(c.value), c.file);
  // The width is fixed: a sign or space, one digit, the point, 14 decimals, E, the exponent's sign
  // and four exponent digits make 23. INF and NAN are padded on the left to the same width.
  EXPECT_EQ(FormatFileReal(c.value).size(), 23U);
}

// Both forms round to 15 significant digits, which hides the difference between 4.68 as a double
// and as a long double. The display form turns scientific at 1e15 and between 0.0001 and 0.00001.
// Rounding can carry into the exponent: 9.9999999999999999 becomes 10, written with E+0001. The
// largest_extended row needs a long double with a wider exponent range than double.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatTest,
    testing::Values(
        FormatCase{"thousand", 1000, "1000", " 1.00000000000000E+0003"},
        FormatCase{"quarter", 5.25L, "5.25", " 5.25000000000000E+0000"},
        FormatCase{"not_binary_exact", 4.68L, "4.68", " 4.68000000000000E+0000"},
        FormatCase{"double_of_decimal", static_cast<long double>(4.68), "4.68", " 4.68000000000000E+0000"},
        FormatCase{"zero", 0, "0", " 0.00000000000000E+0000"},
        FormatCase{"negative_half", -0.5L, "-0.5", "-5.00000000000000E-0001"},
        FormatCase{"thousandth", 0.001L, "0.001", " 1.00000000000000E-0003"},
        FormatCase{"ten_thousandth", 0.0001L, "0.0001", " 1.00000000000000E-0004"},
        FormatCase{"hundred_thousandth", 0.00001L, "1E-5", " 1.00000000000000E-0005"},
        FormatCase{"fifteen_digits", 123456789012345.0L, "123456789012345", " 1.23456789012345E+0014"},
        FormatCase{"largest_whole_below_ten_to_fifteen", 999999999999999.0L, "999999999999999",
                   " 9.99999999999999E+0014"},
        FormatCase{"negative_whole", -1049, "-1049", "-1.04900000000000E+0003"},
        FormatCase{"whole_with_trailing_zeros", 120000, "120000", " 1.20000000000000E+0005"},
        FormatCase{"ten_to_fifteen", 1e15L, "1E15", " 1.00000000000000E+0015"},
        FormatCase{"scientific_fraction", 2.5e20L, "2.5E20", " 2.50000000000000E+0020"},
        FormatCase{"sixteenth_digit_rounds_up", 0.1234567890123456L, "0.123456789012346",
                   " 1.23456789012346E-0001"},
        FormatCase{"carry_through_nines", 9.9999999999999999L, "10", " 1.00000000000000E+0001"},
        FormatCase{"largest_extended", std::numeric_limits<long double>::max(), "1.18973149535723E4932",
                   " 1.18973149535723E+4932"},
        FormatCase{"infinity", std::numeric_limits<long double>::infinity(), "INF",
                   "                    INF"},
        FormatCase{"negative_infinity", -std::numeric_limits<long double>::infinity(), "-INF",
                   "                   -INF"},
        FormatCase{"nan", std::numeric_limits<long double>::quiet_NaN(), "NAN", "                    NAN"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FormatInteger, PlainDecimal) {
  EXPECT_EQ(FormatInteger(0), "0");
  EXPECT_EQ(FormatInteger(-12), "-12");
  // The smallest value has no positive counterpart in 32 bits, so negating it before writing the
  // digits would overflow.
  EXPECT_EQ(FormatInteger(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

// Values across many magnitudes, including ones with no exact binary form.
class RoundTripTest : public testing::TestWithParam<long double> {};

TEST_P(RoundTripTest, FileFormReadsBackTo15Digits) {
  const long double x = GetParam();
  const RealParse parsed = ParseReal(FormatFileReal(x));
  ASSERT_EQ(parsed.ErrorPos, 0) << FormatFileReal(x);
  // Compares text with text, because 15 digits don't restore a value such as 1/3 exactly; they
  // only have to give the same 15 digits again.
  EXPECT_EQ(FormatFileReal(parsed.Value), FormatFileReal(x));
}

TEST_P(RoundTripTest, DisplayOfWholeUnitsReadsBackExactly) {
  const double rounded = RoundToDigits(static_cast<double>(GetParam()), 0);
  const RealParse parsed = ParseReal(FormatDisplay(rounded));
  ASSERT_EQ(parsed.ErrorPos, 0) << FormatDisplay(rounded);
  // A whole number below 1e15 has at most 15 digits, so the display form shows them all and must
  // read back exactly. Larger ones may lose digits, so just their 15-digit forms are compared.
  if (std::fabs(rounded) < 1e15) {
    EXPECT_EQ(parsed.Value, rounded) << FormatDisplay(rounded);
  } else {
    EXPECT_EQ(FormatFileReal(parsed.Value), FormatFileReal(rounded));
  }
}

// 999999999999999.4 rounds to the largest whole number still compared exactly, and 1e15 is the
// first on the other branch.
INSTANTIATE_TEST_SUITE_P(Values, RoundTripTest,
                         testing::Values(0.0L, 1000.4L, 4.68L, 1027.3606L, -0.5L, 1e-300L, 123456.789L,
                                         999999999999999.4L, 1e15L, 7.25e18L, 1e300L, 1.0L / 3, -1049.4243L,
                                         LargestReal, -LargestReal));

}  // namespace
}  // namespace parvion
