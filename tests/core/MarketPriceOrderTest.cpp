// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <utility>
#include <vector>

#include "DateText.h"
#include "DaySerial.h"
#include "MarketBonds.h"
#include "MarketPricing.h"
#include "MarketRisk.h"

namespace parvion {
namespace {

using namespace std::chrono;

// A date of the years 2000 to 2059 that the day counts treat apart: a month's last day (February's
// 28th or 29th among them), its 30th, or any day.
year_month_day AnyDate(std::mt19937& random) {
  const year y{std::uniform_int_distribution(2000, 2059)(random)};
  const month m{static_cast<unsigned>(std::uniform_int_distribution(1, 12)(random))};
  const unsigned last = static_cast<unsigned>(year_month_day_last{y, month_day_last{m}}.day());
  switch (std::uniform_int_distribution(0, 2)(random)) {
    case 0:
      return y / m / day{last};
    case 1:
      return y / m / day{std::min(30U, last)};
    default:
      return y / m / day{static_cast<unsigned>(std::uniform_int_distribution(1U, last)(random))};
  }
}

// Random dates, and every valuation date from the 27th to the month's end in the year before each
// month's last day of 2031 and 2032: the 30/360 counts differ most from the calendar around month
// ends and February's, where the last of February to a 30th counts more days than a period.
std::vector<std::pair<double, double>> MaturitiesAndValuationDates() {
  std::mt19937 random(27);  // fixed: a failure repeats
  std::vector<std::pair<double, double>> dates;
  while (dates.size() < 2000) {
    const double a = Serial(AnyDate(random));
    const double b = Serial(AnyDate(random));
    if (a != b) dates.emplace_back(std::max(a, b), std::min(a, b));
  }
  for (const year y : {year{2031}, year{2032}}) {
    for (unsigned m = 1; m <= 12; ++m) {
      const sys_days maturity{y / month{m} / last};
      for (sys_days valued = maturity - days{366}; valued < maturity; valued += days{1}) {
        if (year_month_day{valued}.day() >= day{27}) dates.emplace_back(Serial(maturity), Serial(valued));
      }
    }
  }
  return dates;
}

// On every basis a higher yield never gives a higher price, and the durations and the convexity are
// never negative. The last coupon due at once on 30/360 (no days left to it while a day is left) is
// among the bonds: its price is the same at every yield.
TEST(MarketPrice, NeverRisesWithTheYield) {
  std::mt19937 random(28);
  const int frequencies[] = {0, 1, 2, 3, 4, 6, 12};
  const long double yields[] = {-5, -1, 0, 0.01L, 1, 4.68L, 5, 10, 25, 50, 100};
  for (const auto& [maturity, valued] : MaturitiesAndValuationDates()) {
    const int frequency = frequencies[std::uniform_int_distribution(0, 6)(random)];
    const long double coupon = frequency == 0 ? 0 : std::uniform_int_distribution(0, 1500)(random) / 100.0L;
    for (const int basis : {0, 1, 2, 3, 4}) {
      const MarketBond bond = Bond(1000, coupon, frequency, basis, maturity, valued);
      long double previous = 0;
      for (const long double yield : yields) {
        const Result<BondResults> prices = MarketPrice(bond, yield);
        const Result<RiskFigures> risk = MarketRiskAt(bond, yield);
        const auto context = [&] {
          return "coupon " + std::to_string(static_cast<double>(coupon)) + ", frequency " +
                 std::to_string(frequency) + ", basis " + std::to_string(basis) + ", maturity " +
                 FormatFullDate(bond.Terms.MaturityDate) + ", valued " + FormatFullDate(bond.ValuationDate) +
                 ", yield " + std::to_string(static_cast<double>(yield));
        };
        ASSERT_TRUE(prices.Value && risk.Value)
            << context() << ": " << prices.Refused.Reason << risk.Refused.Reason;
        if (yield != yields[0]) {
          ASSERT_LE(prices.Value->CleanPrice, previous) << context();
        }
        previous = prices.Value->CleanPrice;
        ASSERT_GE(risk.Value->Duration, 0) << context();
        ASSERT_GE(risk.Value->ModifiedDuration, 0) << context();
        ASSERT_GE(risk.Value->Convexity, 0) << context();
      }
    }
  }
}

}  // namespace
}  // namespace parvion
