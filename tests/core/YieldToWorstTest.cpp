// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <random>
#include <vector>

#include "CouponSchedule.h"
#include "DateText.h"
#include "DaySerial.h"
#include "MarketBonds.h"
#include "MarketPricing.h"
#include "Pricing.h"

namespace parvion {
namespace {

using namespace std::chrono;

PricingRequest WithCalls(const MarketBond& bond, std::vector<Call> calls, Quote given) {
  PricingRequest request{.Bond = bond.Terms,
                         .Given = given,
                         .Choice = {.Method = PricingMethod::Market, .Basis = bond.Basis},
                         .ValuationDate = bond.ValuationDate};
  request.Bond.Calls = std::move(calls);
  return request;
}

// The bond as its holder would price it to a call by hand: maturing on the call date at the call
// price, with an odd last period from the coupon date before it where the call falls between two,
// or its own odd last period ending at the call.
MarketBond RedeemedAt(const MarketBond& bond, const Call& call) {
  MarketBond toCall = bond;
  toCall.Terms.MaturityDate = call.Date;
  toCall.Terms.Redemption = call.Price;
  const std::optional<double> last = bond.Terms.LastCoupon;
  if (last && call.Date >= *last) {
    if (call.Date == *last) toCall.Terms.LastCoupon.reset();
    return toCall;
  }
  // The coupon dates run back from the last coupon date, or from maturity.
  MarketBond before = Bond(100, 0, bond.Terms.Frequency, Number(bond.Basis),
                           last.value_or(bond.Terms.MaturityDate), call.Date - 1);
  const CouponDays days = FindCouponDays(before).Value.value();
  toCall.Terms.LastCoupon = days.NextCoupon == call.Date ? std::nullopt : std::optional(days.PreviousCoupon);
  return toCall;
}

// A date on the 1st to the 27th of its month, or on its last day: where a calendar run back from
// it keeps the bond's coupon days.
year_month_day CouponDay(sys_days date, bool monthEnd) {
  const year_month_day day{date};
  if (monthEnd) return year_month_day{year_month_day_last{day.year(), month_day_last{day.month()}}};
  return year_month_day{day.year(), day.month(), std::min(day.day(), std::chrono::day{27})};
}

// Random bonds on every basis, one in four with an odd first period and one in four with an odd
// last period, one in three on month ends, each with a call on a coupon date or between two (in its
// odd last period too), priced from a rate and from a price: each call's figure is the bond's
// priced to it by hand, its price at the rate yields the rate again, and the worst is the lowest
// of them and maturity's.
TEST(YieldToWorst, PricesEachCallAsTheBondRepaidThereAndTakesTheLowest) {
  std::mt19937 random(20271015);
  const auto pick = [&random](int count) {
    return static_cast<int>(random() % static_cast<unsigned>(count));
  };
  int callsWorst = 0;
  int maturityWorst = 0;
  for (int i = 0; i < 2000; ++i) {
    const int frequency = std::array{1, 2, 4, 12}[static_cast<std::size_t>(pick(4))];
    const sys_days valued = sys_days{2025y / 1 / 1} + days{pick(3650)};
    const bool monthEnd = pick(3) == 0;
    const double maturity = Serial(CouponDay(valued + days{400 + pick(20 * 365)}, monthEnd));
    MarketBond bond = Bond(100, 0.25L * pick(40), frequency, pick(5), maturity, Serial(valued));
    double earliest = Serial(valued);
    if (i % 4 == 1) {
      // The last regular coupon up to two years before maturity, after the valuation date or before.
      bond.Terms.LastCoupon = Serial(CouponDay(sys_days{DateOf(maturity)} - days{1 + pick(730)}, monthEnd));
      if (!(*bond.Terms.LastCoupon < maturity)) bond.Terms.LastCoupon.reset();
    } else if (i % 4 == 2) {
      // Issued up to two periods before a first coupon that is yet to come.
      const CouponDays days = FindCouponDays(bond).Value.value();
      bond.Terms.FirstCoupon = days.NextCoupon;
      bond.Terms.IssueDate = days.NextCoupon - 1 - pick(2 * 365 / frequency);
      if (*bond.Terms.IssueDate > Serial(valued) || !(days.NextCoupon < maturity)) {
        bond.Terms.IssueDate = bond.Terms.FirstCoupon = std::nullopt;
      } else {
        earliest = days.NextCoupon;
      }
    }
    const double callDate = earliest + 1 + pick(static_cast<int>(maturity - earliest) - 2);
    const Call call{callDate, 99 + 0.5L * pick(12)};
    const long double rate = 0.25L + 0.25L * pick(40);
    const MarketBond toCall = RedeemedAt(bond, call);
    const Result<Pricing> priced = PriceBond(WithCalls(bond, {call}, {QuoteKind::MarketRate, rate}));
    ASSERT_TRUE(priced.Value) << bond << ", call " << FormatFullDate(call.Date) << ": "
                              << priced.Refused.Reason;
    const Pricing& fromRate = *priced.Value;
    ASSERT_EQ(fromRate.Calls.size(), 1U);
    const BondResults expected = MarketPrice(toCall, rate).Value.value();
    EXPECT_NEAR(static_cast<double>(fromRate.Calls[0].Figure), static_cast<double>(expected.CleanPrice),
                1e-10)
        << bond << ", call " << FormatFullDate(call.Date);
    const bool callWorst = fromRate.Calls[0].Figure <= fromRate.Prices.CleanPrice;
    EXPECT_EQ(fromRate.Worst->Date, callWorst ? call.Date : maturity) << bond;

    const Quote price{QuoteKind::CleanPrice, fromRate.Prices.CleanPrice};
    const Pricing fromPrice = PriceBond(WithCalls(bond, {call}, price)).Value.value();
    const long double toCallYield = MarketYield(toCall, PriceKind::Clean, price.Value).Value.value();
    EXPECT_NEAR(static_cast<double>(fromPrice.Calls[0].Figure), static_cast<double>(toCallYield), 1e-9)
        << bond << ", call " << FormatFullDate(call.Date);
    EXPECT_EQ(fromPrice.Worst->Figure, std::min(fromPrice.Calls[0].Figure, fromPrice.MarketRate)) << bond;
    // The price to the call at the rate yields that rate to the call again.
    const Quote toCallPrice{QuoteKind::CleanPrice, fromRate.Calls[0].Figure};
    const Pricing back = PriceBond(WithCalls(bond, {call}, toCallPrice)).Value.value();
    EXPECT_NEAR(static_cast<double>(back.Calls[0].Figure), static_cast<double>(rate), 1e-9)
        << bond << ", call " << FormatFullDate(call.Date);
    (fromPrice.Worst->Date == call.Date ? callsWorst : maturityWorst) += 1;
  }
  // Both kinds of schedule are met: the worst a call, and the worst maturity.
  EXPECT_GT(callsWorst, 200);
  EXPECT_GT(maturityWorst, 200);
}

// A bond paying on 30 August and on February's last day, called on 29 February 2028, a coupon date:
// the last period runs from 30 August 2027 (183 days), as the bond's own coupons do, not from
// 31 August, where a calendar run back from the call date would put it. Counted by hand: valued
// 1 October 2027, 32 days accrued, 151 to go, at 6% and 101.
TEST(YieldToWorst, KeepsTheBondsCouponDaysBeforeACallOnAShorterMonthsLastDay) {
  const MarketBond bond = Bond(100, 6, 2, 1, Serial(2035, 8, 30), Serial(2027, 10, 1));
  const Call call{Serial(2028, 2, 29), 101};
  const Pricing pricing = PriceBond(WithCalls(bond, {call}, {QuoteKind::MarketRate, 5})).Value.value();
  const long double dirty = (101 + 3.0L) / (1 + 0.025L * 151 / 183);
  EXPECT_NEAR(static_cast<double>(pricing.Calls.at(0).Figure), static_cast<double>(dirty - 3.0L * 32 / 183),
              1e-12);
}

// Calls in any order are priced in date order; of equal figures the earliest date is the worst: a
// zero-coupon bond at a rate of 0 is worth what it repays, on any date.
TEST(YieldToWorst, ListsTheCallsByDateAndTakesTheEarliestOfEqualFigures) {
  const MarketBond bond = Bond(1000, 0, 0, 1, Serial(2030, 8, 1), Serial(2025, 1, 1));
  const std::vector<Call> calls{
      {Serial(2029, 8, 1), 100}, {Serial(2027, 8, 1), 102}, {Serial(2028, 8, 1), 100}};
  const Pricing pricing = PriceBond(WithCalls(bond, calls, {QuoteKind::MarketRate, 0})).Value.value();
  ASSERT_EQ(pricing.Calls.size(), 3U);
  EXPECT_EQ(pricing.Calls[0].Redeemed.Date, Serial(2027, 8, 1));
  EXPECT_EQ(pricing.Calls[0].Figure, 1020);
  EXPECT_EQ(pricing.Calls[1].Figure, 1000);
  EXPECT_EQ(pricing.Calls[2].Redeemed.Date, Serial(2029, 8, 1));
  EXPECT_EQ(pricing.Prices.CleanPrice, 1000);
  EXPECT_EQ(pricing.Worst->Date, Serial(2028, 8, 1));
}

}  // namespace
}  // namespace parvion
