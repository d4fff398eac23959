// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "FixedText.h"

namespace parvion {
namespace {

// The general conversion of the standard library: exact, halves to even, locale-independent.
std::string LibraryFixed(long double value, int digits) {
  std::string text(std::numeric_limits<long double>::max_exponent10 + 64, '\0');
  const char* end =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, digits).ptr;
  text.resize(static_cast<std::size_t>(end - text.data()));
  if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
  return text;
}

struct FixedCase {
  const char* name;
  long double value;
  int digits;
  const char* expected;
};
void PrintTo(const FixedCase& row, std::ostream* out) { *out << row.name; }

class FormatFixedTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, PrintsTheRoundedValue) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(FormatFixed(c.value, c.digits), c.expected) << c.name;
}

// Binary fractions make exact halves: 0.125, 0.375 and 2.5 sit on the rounding boundary.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatFixedTest,
    testing::Values(
        FixedCase{"worked_clean", 1027.3606374260017L, 2, "1027.36"},
        FixedCase{"half_down_to_even", 0.125L, 2, "0.12"}, FixedCase{"half_up_to_even", 0.375L, 2, "0.38"},
        FixedCase{"whole_half_to_even", 2.5L, 0, "2"}, FixedCase{"whole_half_up_to_even", 3.5L, 0, "4"},
        FixedCase{"just_above_half_rounds_up", 0.125L + 1e-18L, 2, "0.13"},
        FixedCase{"small_value_gets_leading_zeros", 0.0144L, 4, "0.0144"},
        FixedCase{"no_decimals_no_point", 1288.75L, 0, "1289"}, FixedCase{"zero", 0.0L, 2, "0.00"},
        FixedCase{"negative_zero_unsigned", -0.0L, 2, "0.00"},
        FixedCase{"small_negative_rounds_to_unsigned_zero", -0.001L, 2, "0.00"},
        FixedCase{"negative", -26.255L, 1, "-26.3"}, FixedCase{"rate_six_decimals", 4.68L, 6, "4.680000"},
        FixedCase{"beyond_64_bits_uses_the_library", 1e30L, 2, "1000000000000000000024696061952.00"},
        FixedCase{"tiny_uses_the_library", 1e-30L, 2, "0.00"},
        FixedCase{"most_digits", 1.0L / 3, MaxFixedDigits, "0.333333333333333333342368351437"}),
    [](const auto& row) { return std::string(row.param.name); });

// The exact integer path must agree with the library on every value and number of digits.
TEST(FormatFixed, AgreesWithTheLibraryEverywhere) {
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> exponent(-40, 40);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 200000; ++i) {
    // Random significands at random magnitudes, and values sitting on halves of the last digit.
    long double value = std::ldexp(static_cast<long double>(bits(random) | (1ULL << 63)), -63) *
                        std::pow(10.0L, static_cast<long double>(std::floor(exponent(random))));
    const int digits = static_cast<int>(bits(random) % (MaxFixedDigits + 1));
    if (i % 4 == 0) value = std::round(value * std::pow(10.0L, digits) * 2 + 1) / 2 / std::pow(10.0L, digits);
    if (i % 2 == 0) value = -value;
    ASSERT_EQ(FormatFixed(value, digits), LibraryFixed(value, digits))
        << std::hexfloat << value << " at " << digits << " digits";
  }
}

// Values beyond the double range, which a par near the extended range can give.
TEST(FormatFixed, PrintsBeyondTheDoubleRange) {
  const std::string text = FormatFixed(1e4000L, 2);
  EXPECT_EQ(text.size(), 4000U + 3U);  // the nearest extended real lies just below 10^4000
  EXPECT_EQ(text.substr(0, 4), "9999");
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
  EXPECT_EQ(FormatFixed(std::numeric_limits<long double>::max(), 0).size(), 4933U);
}

TEST(FormatTrimmed, DropsTheZerosThatEndTheDecimals) {
  EXPECT_EQ(FormatTrimmed(182.5L, 6), "182.5");
  EXPECT_EQ(FormatTrimmed(181, 6), "181");
  EXPECT_EQ(FormatTrimmed(30.416666666L, 6), "30.416667");
  EXPECT_EQ(FormatTrimmed(100, 0), "100");
  EXPECT_EQ(FormatTrimmed(-0.0000001L, 6), "0");
}

// The whole part in groups of three, as a result box's hover text shows a figure.
TEST(GroupThousands, GroupsTheWholePartOnly) {
  const std::pair<const char*, const char*> rows[] = {
      {"1027.36", "1,027.36"}, {"-1234567.50", "-1,234,567.50"}, {"999.99", "999.99"},
      {"1000", "1,000"},       {"0.12345", "0.12345"},           {"", ""}};
  for (const auto& [figure, grouped] : rows) EXPECT_EQ(GroupThousands(figure), grouped) << figure;
}

}  // namespace
}  // namespace parvion
