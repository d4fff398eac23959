// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "DaySerial.h"
#include "MarketBonds.h"
#include "MarketPricing.h"
#include "MarketRisk.h"

namespace parvion {
namespace {

using namespace std::chrono;

struct SlopeBond {
  MarketBond Bond;
  long double Yield;
};

// Random bonds on every basis and frequency, from a day to thirty years left, one in four with an
// odd last period (a long one among them) and one in five within its last regular period: many
// with one payment left, priced at simple interest.
std::vector<SlopeBond> SlopeBonds() {
  std::mt19937 random(20290822);
  const auto pick = [&random](int count) {
    return static_cast<int>(random() % static_cast<unsigned>(count));
  };
  std::vector<SlopeBond> bonds;
  for (int i = 0; i < 2000; ++i) {
    const int frequency = std::array{0, 1, 2, 4, 12}[static_cast<std::size_t>(pick(5))];
    const sys_days valued = sys_days{2025y / 1 / 1} + days{pick(3650)};
    const int daysLeft = i % 5 == 0 ? 1 + pick(366 / std::max(frequency, 2)) : 1 + pick(30 * 365);
    const sys_days maturity = valued + days{daysLeft};
    // The last regular coupon up to two periods before maturity, on or before the valuation date
    // for some.
    const std::optional<double> lastCoupon =
        frequency != 0 && i % 4 == 1 ? std::optional(Serial(maturity - days{1 + pick(2 * 365 / frequency)}))
                                     : std::nullopt;
    const long double coupon = frequency == 0 ? 0 : 0.25L * pick(60);
    const MarketBond bond = Bond(100, coupon, frequency, pick(5), Serial(maturity), Serial(valued),
                                 i % 7 == 0 ? 104 : 100, std::nullopt, std::nullopt, lastCoupon);
    bonds.push_back({bond, -1 + 0.25L * pick(64)});
  }
  return bonds;
}

long double DirtyAt(const MarketBond& bond, long double yield) {
  return MarketPrice(bond, yield).Value.value().DirtyPrice;
}

// The modified duration and the convexity are the printed dirty price's own slope and curvature
// over the price, by central differences in the yield (a step of 1e-4 percentage points): with one
// payment left too, where the price is at simple interest. The window draws the price's tangent
// with the modified duration.
TEST(MarketRisk, IsTheSlopeAndCurvatureOfThePrice) {
  constexpr long double step = 1e-4L;  // percentage points
  constexpr long double perUnit = step / 100;
  int onePaymentLeft = 0;
  for (const SlopeBond& row : SlopeBonds()) {
    const Result<PaymentPlan> plan = PlanPayments(row.Bond);
    if (!plan.Value) continue;  // a last coupon date off the regular ones, or after maturity
    onePaymentLeft += plan.Value->Payments == 1 ? 1 : 0;
    const Result<RiskFigures> risk = MarketRiskAt(row.Bond, row.Yield);
    ASSERT_TRUE(risk.Value) << row.Bond << ": " << risk.Refused.Reason;
    const long double price = DirtyAt(row.Bond, row.Yield);
    const long double above = DirtyAt(row.Bond, row.Yield + step);
    const long double below = DirtyAt(row.Bond, row.Yield - step);
    const long double slope = -(above - below) / (2 * perUnit) / price;
    const long double curvature = (above - 2 * price + below) / (perUnit * perUnit) / price;
    EXPECT_NEAR(static_cast<double>(risk.Value->ModifiedDuration), static_cast<double>(slope),
                1e-9 * (1 + static_cast<double>(slope)))
        << row.Bond << ", yield " << static_cast<double>(row.Yield);
    EXPECT_NEAR(static_cast<double>(risk.Value->Convexity), static_cast<double>(curvature),
                1e-5 * (1 + static_cast<double>(curvature)))
        << row.Bond << ", yield " << static_cast<double>(row.Yield);
  }
  EXPECT_GT(onePaymentLeft, 300);
}

}  // namespace
}  // namespace parvion
