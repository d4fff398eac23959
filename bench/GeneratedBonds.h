// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace parvion {

// The bonds of the batch benchmarks, the same sequence in every program that asks: the CSV
// files parvion-price reads and the peer's loop. Valued on 1 January 2025, maturing in one to
// thirty years, every frequency, rates with three decimals; zero-coupon bonds have a coupon of 0.
struct GeneratedBond {
  int Par;
  int CouponThousandths;  // the coupon rate in thousandths of a percent
  int Frequency;
  std::chrono::year_month_day Maturity;
  int MarketThousandths;
};

constexpr std::chrono::year_month_day GeneratedValuationDate{std::chrono::year{2025}, std::chrono::January,
                                                             std::chrono::day{1}};

class BondGenerator {
 public:
  GeneratedBond Next() {
    constexpr int pars[] = {1000, 5000, 25000, 100000};
    constexpr int frequencies[] = {0, 1, 2, 4, 12};
    const auto pick = [this](int count) {
      return static_cast<int>(random_() % static_cast<unsigned>(count));
    };
    GeneratedBond bond{};
    bond.Par = pars[pick(4)];
    bond.CouponThousandths = pick(10001);
    bond.Frequency = frequencies[pick(5)];
    // A zero-coupon bond has no coupon: the market's method refuses one at frequency 0.
    if (bond.Frequency == 0) bond.CouponThousandths = 0;
    const std::chrono::days ahead{366 + pick(30 * 365 - 366)};
    bond.Maturity = std::chrono::year_month_day{std::chrono::sys_days{GeneratedValuationDate} + ahead};
    bond.MarketThousandths = 1 + pick(10000);
    return bond;
  }

 private:
  std::mt19937_64 random_{20250101};
};

}  // namespace parvion
