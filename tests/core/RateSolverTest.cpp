// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "PrintBondInputs.h"
#include "RateSolver.h"
#include "Valuation.h"

namespace parvion {

namespace {

constexpr double Jan1st2025 = 45658;
constexpr long double Tolerance = 1e-9L;  // percentage points, as promised to the user

// Price at every rate of a grid, then solve from that price: the rate comes back. The grid
// covers every frequency, maturities from weeks to thirty years, zero and full coupons.
TEST(SolveMarketRate, FindsTheRateThatGaveThePrice) {
  for (const int frequency : {0, 1, 2, 4, 12}) {
    for (const double days : {40.0, 200.0, 400.0, 2038.0, 3653.0, 10958.0}) {
      for (const long double coupon : {0.0L, 5.25L, 100.0L}) {
        for (const long double rate : {0.0L, 0.01L, 1.0L, 4.68L, 12.5L, 55.0L, 99.99L, 100.0L}) {
          const BondInputs bond{1000, coupon, frequency, Jan1st2025 + days, rate, Jan1st2025};
          // Fewer than one whole period left: the price does not depend on the rate.
          const long double periods = (frequency > 0 ? frequency : 2) * days / 365.25;
          if (periods < 1) continue;
          const BondResults prices = Value(bond);
          for (const auto& [kind, price] : {std::pair{PriceKind::Clean, prices.CleanPrice},
                                            std::pair{PriceKind::Dirty, prices.DirtyPrice}}) {
            const Result<long double> solution = SolveMarketRate(bond, kind, price);
            ASSERT_TRUE(solution.Value.has_value()) << bond << ": " << solution.Refused.Reason;
            EXPECT_NEAR(static_cast<double>(*solution.Value), static_cast<double>(rate),
                        static_cast<double>(Tolerance))
                << bond << (kind == PriceKind::Clean ? " clean" : " dirty");
          }
        }
      }
    }
  }
}

TEST(SolveMarketRate, RefusesPricesOutsideTheReachableRange) {
  const BondInputs bond{1000, 5.25L, 2, 47696, 0, Jan1st2025};
  BondInputs atZero = bond;
  BondInputs atHundred = bond;
  atHundred.MarketRate = 100;
  const long double highest = Value(atZero).CleanPrice;  // 1288.75
  const long double lowest = Value(atHundred).CleanPrice;
  for (const long double price :
       {highest + 0.01L, lowest - 0.01L, 2000.0L, 0.0L, -5.0L, std::numeric_limits<long double>::max()}) {
    const Result<long double> solution = SolveMarketRate(bond, PriceKind::Clean, price);
    EXPECT_FALSE(solution.Value.has_value()) << static_cast<double>(price);
    EXPECT_NE(solution.Refused.Reason.find("no market rate from 0 to 100 gives"), std::string::npos)
        << solution.Refused.Reason;
  }
  EXPECT_EQ(SolveMarketRate(bond, PriceKind::Clean, highest).Value, 0.0L);
  EXPECT_EQ(SolveMarketRate(bond, PriceKind::Clean, lowest).Value, 100.0L);
}

// With no whole period left (or nothing to pay) every rate gives one price: no rate is told,
// whether or not the price asked for is that one.
TEST(SolveMarketRate, SaysSoWhenThePriceIsTheSameAtEveryRate) {
  const BondInputs flat[] = {
      {1000, 5.25L, 2, Jan1st2025, 0, Jan1st2025},        // matures on the valuation date
      {1000, 5.25L, 2, Jan1st2025 + 150, 0, Jan1st2025},  // 0.82 of a half-year left
      {1000, 0, 0, Jan1st2025 + 150, 0, Jan1st2025},      // a zero-coupon bond counts half-years
      {0, 5.25L, 2, 47696, 0, Jan1st2025},                // par 0: nothing is paid
  };
  for (const BondInputs& bond : flat) {
    const long double price = Value(bond).CleanPrice;
    for (const long double asked : {price, price + 1}) {
      const Result<long double> solution = SolveMarketRate(bond, PriceKind::Clean, asked);
      EXPECT_FALSE(solution.Value.has_value()) << bond;
      EXPECT_NE(solution.Refused.Reason.find("at every market rate"), std::string::npos)
          << solution.Refused.Reason;
    }
  }
}

// Inputs at the edges of what is accepted still end, with an answer in range or a failure.
TEST(SolveMarketRate, EndsOnExtremeInputs) {
  const BondInputs extremes[] = {
      {std::numeric_limits<long double>::max(), 100, 12, 3e6, 0, Jan1st2025},
      {std::numeric_limits<long double>::denorm_min(), 100, 12, 3e6, 0, Jan1st2025},
      {1e-300L, 0.000001L, 1, Jan1st2025 + 366, 0, Jan1st2025},
      {1000, 100, 12, 2958465, 0, -693593},  // 1 January 1 to 31 December 9999
  };
  for (const BondInputs& bond : extremes) {
    for (const long double price : {0.0L, 1.0L, 1e10L, 1e300L}) {
      const Result<long double> solution = SolveMarketRate(bond, PriceKind::Dirty, price);
      if (solution.Value) {
        EXPECT_GE(*solution.Value, 0) << bond;
        EXPECT_LE(*solution.Value, 100) << bond;
      } else {
        EXPECT_FALSE(solution.Refused.Reason.empty()) << bond;
      }
    }
  }
}

}  // namespace
}  // namespace parvion
