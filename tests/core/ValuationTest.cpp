// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "NumberText.h"
#include "PrintBondInputs.h"
#include "Valuation.h"

namespace parvion {

namespace {

constexpr double Jan1st2025 = 45658;  // day serial of 1 January 2025
constexpr double Aug1st2030 = 47696;  // 2038 days later

struct ValuationCase {
  const char* name;
  BondInputs inputs;
  long double clean;
  long double accrued;
  long double dirty;
  const char* shown[3];  // what the result boxes show
};
void PrintTo(const ValuationCase& row, std::ostream* out) { *out << row.name; }

// Expected values are worked by hand from the method: N = f x D / 365.25, n whole periods,
// K = P x C / f / 100, r = M / f / 100, V = (1 + r)^-n, clean = K / r x (1 - V) + P x V.
const ValuationCase Cases[] = {
    {"worked_example",
     {1000, 5.25L, 2, Aug1st2030, 4.68L, Jan1st2025},
     1027.3606L,
     22.0637L,
     1049.4243L,
     {"1027", "22", "1049"}},
    // A zero-coupon bond is counted in half-years: 1000 / 1.0234^11.
    {"zero_coupon",
     {1000, 5.25L, 0, Aug1st2030, 4.68L, Jan1st2025},
     775.3548L,
     0,
     775.3548L,
     {"775", "0", "775"}},
    // Undiscounted: 11 x 26.25 + 1000.
    {"market_rate_zero",
     {1000, 5.25L, 2, Aug1st2030, 0, Jan1st2025},
     1288.75L,
     22.0637L,
     1310.8137L,
     {"1289", "22", "1311"}},
    {"matures_today",
     {1000, 5.25L, 2, Jan1st2025, 4.68L, Jan1st2025},
     1000,
     26.25L,
     1026.25L,
     {"1000", "26", "1026"}},
    {"zero_coupon_at_market_zero",
     {1000, 5.25L, 0, Aug1st2030, 0, Jan1st2025},
     1000,
     0,
     1000,
     {"1000", "0", "1000"}},
    {"coupon_zero",
     {1000, 0, 2, Aug1st2030, 4.68L, Jan1st2025},
     775.3548L,
     0,
     775.3548L,
     {"775", "0", "775"}},
    // 12 x 30 / 365.25 = 0.9856 periods: no whole period, accrued 0.0144 of a coupon of 100 / 12 x 6.
    {"monthly_30_days",
     {1200, 6, 12, Jan1st2025 + 30, 4.68L, Jan1st2025},
     1200,
     0.0862423L,
     1200.0862423L,
     {"1200", "0", "1200"}},
    // Halves at the display round to even.
    {"half_dollar_rounds_down_to_even",
     {1000.5L, 0, 0, Jan1st2025, 0, Jan1st2025},
     1000.5L,
     0,
     1000.5L,
     {"1000", "0", "1000"}},
    {"half_dollar_rounds_up_to_even",
     {1001.5L, 0, 0, Jan1st2025, 0, Jan1st2025},
     1001.5L,
     0,
     1001.5L,
     {"1002", "0", "1002"}},
};

class ValueTest : public testing::TestWithParam<ValuationCase> {};

TEST_P(ValueTest, MatchesTheWorkedFigures) {
  const ValuationCase& c = GetParam();
  const BondResults r = Value(c.inputs);
  constexpr long double tolerance = 5e-5L;  // the figures are given to four decimals
  EXPECT_NEAR(static_cast<double>(r.CleanPrice), static_cast<double>(c.clean), tolerance) << c.inputs;
  EXPECT_NEAR(static_cast<double>(r.AccruedInterest), static_cast<double>(c.accrued), tolerance) << c.inputs;
  EXPECT_NEAR(static_cast<double>(r.DirtyPrice), static_cast<double>(c.dirty), tolerance) << c.inputs;
  const long double values[3] = {r.CleanPrice, r.AccruedInterest, r.DirtyPrice};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FormatDisplay(RoundToDigits(static_cast<double>(values[i]), 0)), c.shown[i]) << c.inputs;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ValueTest, testing::ValuesIn(Cases),
                         [](const auto& row) { return std::string(row.param.name); });

// A bond whose coupon rate equals the market rate is worth its par value on a coupon date: here
// every four years of 1461 days hold a whole number of periods at each frequency.
TEST(Value, CouponAtTheMarketRateOnACouponDateIsWorthPar) {
  for (const std::int32_t frequency : {1, 2, 4, 12}) {
    for (const double years : {4.0, 8.0, 28.0}) {
      for (const long double rate : {4.68L, 5.25L, 12.5L}) {
        const BondInputs in{1000, rate, frequency, Jan1st2025 + 1461 * years / 4, rate, Jan1st2025};
        const BondResults r = Value(in);
        // Extended precision keeps the annuity and the discounted par within rounding of par.
        EXPECT_NEAR(static_cast<double>(r.CleanPrice), 1000, 1e-9) << in;
        EXPECT_NEAR(static_cast<double>(r.AccruedInterest), static_cast<double>(10 * rate / frequency), 1e-12)
            << in << ": one whole coupon";
      }
    }
  }
}

TEST(Value, PastMaturityAccruesBetweenOneAndTwoCoupons) {
  for (double daysAgo : {1.0, 90.0, 182.0, 400.0, 3000.0}) {
    const BondInputs in{1000, 5.25L, 2, Jan1st2025 - daysAgo, 4.68L, Jan1st2025};
    const BondResults r = Value(in);
    EXPECT_GT(r.AccruedInterest, 26.25L) << in;
    EXPECT_LE(r.AccruedInterest, 52.5L) << in;
    EXPECT_TRUE(std::isfinite(r.CleanPrice)) << in;
  }
}

// Inputs no session passes but parsing or a stored file can: each result is the arithmetic's own,
// never undefined behaviour.
TEST(Value, InputsBeyondTheRangesStayDefined) {
  constexpr long double inf = std::numeric_limits<long double>::infinity();
  struct Row {
    BondInputs in;
    const char* clean;
    const char* dirty;
  };
  const Row rows[] = {
      // An infinite par value is infinite throughout.
      {{inf, 5.25L, 2, Aug1st2030, 4.68L, Jan1st2025}, "INF", "INF"},
      // Beyond the double range, the extended real still holds it: coupon equal to market prices at par.
      {{1e4000L, 100, 12, 3e6, 100, -3e6}, "1E4000", "1.06194387405886E4000"},
      // The period count saturates at 2^31 - 1 periods of a 2^31 - 1 a year coupon.
      {{1000, 5.25L, std::numeric_limits<std::int32_t>::max(), 3e6, 4.68L, -3e6},
       "1005.56867662062",
       "-861364.929269967"},
      // A negative frequency pays no coupon: the par value alone.
      {{1000, 5.25L, std::numeric_limits<std::int32_t>::min(), 3e6, 4.68L, -3e6}, "1000", "1000"},
      // So far away that the par value is worth nothing: a perpetuity, 1000 x 5.25 / 4.68.
      {{1000, 5.25L, 12, 1e300, 4.68L, -1e300}, "1121.79487179487", "-2.87474332648871E299"},
      // No maturity date: the whole periods count as none, the fraction is unknown.
      {{1000, 5.25L, 2, std::numeric_limits<double>::quiet_NaN(), 4.68L, Jan1st2025}, "1000", "NAN"},
  };
  for (const Row& row : rows) {
    const BondResults r = Value(row.in);
    EXPECT_EQ(FormatDisplay(r.CleanPrice), row.clean) << row.in;
    EXPECT_EQ(FormatDisplay(r.DirtyPrice), row.dirty) << row.in;
  }
}

}  // namespace
}  // namespace parvion
