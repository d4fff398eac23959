// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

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
// price, with an odd last period from the coupon date before it where the call falls between two.
MarketBond RedeemedAt(const MarketBond& bond, const Call& call) {
  MarketBond toCall = bond;
  toCall.Terms.MaturityDate = call.Date;
  toCall.Terms.Redemption = call.Price;
  MarketBond before = bond;
  before.ValuationDate = call.Date - 1;
  const double previous = FindCouponDays(before).Value.value().PreviousCoupon;
  if (FindCouponDays(before).Value->NextCoupon != call.Date) toCall.Terms.LastCoupon = previous;
  return toCall;
}

// Random bonds on every basis, mid-month coupons (where the spreadsheet functions' calendar and the
// bond's agree), each with a call on a coupon date or between two, priced from a rate and from a
// price: each call's figure is the bond's priced to it by hand, and the worst is the lowest of
// them and maturity's.
TEST(YieldToWorst, PricesEachCallAsTheBondRepaidThereAndTakesTheLowest) {
  std::mt19937 random(20271015);
  const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
  int callsWorst = 0;
  int maturityWorst = 0;
  for (int i = 0; i < 1500; ++i) {
    const int frequency = std::array{1, 2, 4, 12}[static_cast<std::size_t>(pick(4))];
    const sys_days valued = sys_days{2025y / 1 / 1} + days{pick(3650)};
    const year_month_day maturityDate{sys_days{valued} + days{400 + pick(20 * 365)}};
    const double maturity = Serial(year_month_day{maturityDate.year(), maturityDate.month(), day{15}});
    const MarketBond bond = Bond(100, 0.25L * pick(40), frequency, pick(5), maturity, Serial(valued));
    const double callDate = Serial(valued) + 1 + pick(static_cast<int>(maturity - Serial(valued)) - 2);
    const Call call{callDate, 99 + 0.5L * pick(12)};
    const long double rate = 0.25L + 0.25L * pick(40);
    const MarketBond toCall = RedeemedAt(bond, call);
    const Pricing fromRate = PriceBond(WithCalls(bond, {call}, {QuoteKind::MarketRate, rate})).Value.value();
    ASSERT_EQ(fromRate.Calls.size(), 1U);
    const BondResults expected = MarketPrice(toCall, rate).Value.value();
    EXPECT_NEAR(static_cast<double>(fromRate.Calls[0].Figure), static_cast<double>(expected.CleanPrice), 1e-10)
        << bond << ", call " << FormatFullDate(call.Date);
    const bool callWorst = fromRate.Calls[0].Figure <= fromRate.Prices.CleanPrice;
    EXPECT_EQ(fromRate.Worst->Date, callWorst ? call.Date : maturity) << bond;

    const Quote price{QuoteKind::CleanPrice, fromRate.Prices.CleanPrice};
    const Pricing fromPrice = PriceBond(WithCalls(bond, {call}, price)).Value.value();
    const long double toCallYield = MarketYield(toCall, PriceKind::Clean, price.Value).Value.value();
    EXPECT_NEAR(static_cast<double>(fromPrice.Calls[0].Figure), static_cast<double>(toCallYield), 1e-10)
        << bond << ", call " << FormatFullDate(call.Date);
    EXPECT_EQ(fromPrice.Worst->Figure, std::min(fromPrice.Calls[0].Figure, fromPrice.MarketRate)) << bond;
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
  EXPECT_NEAR(static_cast<double>(pricing.Calls.at(0).Figure), static_cast<double>(dirty - 3.0L * 32 / 183), 1e-12);
}

// Calls in any order are priced in date order; of equal figures the earliest date is the worst: a
// zero-coupon bond at a rate of 0 is worth what it repays, on any date.
TEST(YieldToWorst, ListsTheCallsByDateAndTakesTheEarliestOfEqualFigures) {
  const MarketBond bond = Bond(1000, 0, 0, 1, Serial(2030, 8, 1), Serial(2025, 1, 1));
  const std::vector<Call> calls{{Serial(2029, 8, 1), 100}, {Serial(2027, 8, 1), 102}, {Serial(2028, 8, 1), 100}};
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
