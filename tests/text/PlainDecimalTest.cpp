// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "NumberText.h"
#include "PlainDecimal.h"

namespace parvion {
namespace {

// The quick reading must be the exact reader's value, bit for bit, zero's sign included.
void ExpectSameAsTheExactReader(const std::string& text) {
  const std::optional<long double> quick = ReadPlainDecimal(text);
  ASSERT_TRUE(quick.has_value()) << "'" << text << "' is a plain decimal";
  const RealParse exact = ParseReal(text);
  ASSERT_EQ(exact.ErrorPos, 0) << text;
  EXPECT_TRUE(*quick == exact.Value && std::signbit(*quick) == std::signbit(exact.Value))
      << "'" << text << "': " << static_cast<double>(*quick) << " where the exact reader gives "
      << static_cast<double>(exact.Value);
}

// Texts near the edges of the quick reading: zeros and their signs, a point at either end, 19
// digits (the most an exact integer of the significand holds in every case), the largest and
// smallest magnitudes it takes, and decimals that no binary fraction holds.
TEST(PlainDecimal, AgreesWithTheExactReaderAtItsEdges) {
  for (const char* text : {"0",
                           "-0",
                           "+0.0",
                           "-.0",
                           "5.",
                           ".5",
                           "-.5",
                           "+4.68",
                           "1000",
                           "0.1",
                           "0.3",
                           "2.675",
                           "1.005",
                           "9999999999999999999",
                           "999999999.9999999999",
                           ".9999999999999999999",
                           "0.000000000000000001",
                           "1844674407370955161",
                           "4.6800000000000000",
                           "0000000000000000012",
                           "123456789012345678.9"}) {
    ExpectSameAsTheExactReader(text);
  }
}

// Everything else is left to the exact reader, which decides what it means.
TEST(PlainDecimal, LeavesEveryOtherTextToTheExactReader) {
  for (const char* text : {"", "-", "+", ".", "-.", "1e5", "1E5", " 1", "1 ", "1..2", "1.2.3", "--1", "+-1",
                           "12a", "0x10", "INF", "nan", "1,5",
                           // 20 digits, more than the quick reading takes
                           "12345678901234567890", "0.0000000000000000001", "00000000000000000012"}) {
    EXPECT_FALSE(ReadPlainDecimal(text)) << "'" << text << "'";
  }
}

// Random plain decimals of every length and point position, with and without signs and leading
// zeros: the quick reading is only ever taken where it is exact.
TEST(PlainDecimal, AgreesWithTheExactReaderOnRandomTexts) {
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<int> length(1, 19);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> sign(0, 2);
  for (int n = 0; n < 200000; ++n) {
    const int digits = length(random);
    std::string text = sign(random) == 0 ? "-" : sign(random) == 0 ? "+" : "";
    const int point = std::uniform_int_distribution<int>(-1, digits)(random);  // -1: none
    const int zeros = std::uniform_int_distribution<int>(0, digits)(random) / 4;
    for (int i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + (i < zeros ? 0 : digit(random)));
    }
    if (point == digits) text += '.';
    ExpectSameAsTheExactReader(text);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace parvion
