// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ql/instruments/bonds/fixedratebond.hpp>
#include <ql/instruments/bonds/zerocouponbond.hpp>
#include <ql/pricingengines/bond/bondfunctions.hpp>
#include <ql/settings.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual360.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <ql/time/daycounters/thirty360.hpp>
#include <ql/time/schedule.hpp>
#include <random>
#include <vector>

#include "DateText.h"
#include "DayCount.h"
#include "DaySerial.h"
#include "Pricing.h"

namespace parvion {
namespace {

using namespace std::chrono;

struct MoneyMarketRow {
  BondTerms Terms;
  DayBasis Basis;
  double Valued;
  long double Rate;  // the discount rate, or the market rate of interest at maturity
};

std::ostream& operator<<(std::ostream& out, const MoneyMarketRow& row) {
  out << "par " << static_cast<double>(row.Terms.ParValue) << ", maturity "
      << FormatFullDate(row.Terms.MaturityDate) << ", valued " << FormatFullDate(row.Valued) << ", basis "
      << Number(row.Basis);
  if (row.Terms.IssueDate) out << ", issued " << FormatFullDate(*row.Terms.IssueDate);
  return out << ", coupon " << static_cast<double>(row.Terms.CouponRate) << ", redemption "
             << static_cast<double>(row.Terms.Redemption) << ", rate " << static_cast<double>(row.Rate);
}

// Random discount paper and notes paying interest at maturity on every basis: a day to five years
// left, bills within days of half a year among them, issued up to two years before the valuation
// date. On the 30/360 bases every date is a 1st to 27th, where QuantLib's rules and the program's
// count alike.
std::vector<MoneyMarketRow> MoneyMarketRows(Security kind) {
  std::mt19937 random(kind == Security::Discount ? 20080216 : 20071111);
  const auto pick = [&random](int count) {
    return static_cast<int>(random() % static_cast<unsigned>(count));
  };
  std::vector<MoneyMarketRow> rows;
  for (int i = 0; i < 3000; ++i) {
    const DayBasis basis = DayBases[static_cast<std::size_t>(i) % DayBasisCount].Basis;
    const bool thirty = basis == DayBasis::UsThirty360 || basis == DayBasis::EuropeanThirty360;
    const sys_days valued = sys_days{2000y / January / 1} + days{pick(40 * 365)};
    const int left = i % 3 == 0 ? 170 + pick(25) : i % 3 == 1 ? 1 + pick(365) : 1 + pick(5 * 365);
    const sys_days maturity = valued + days{left};
    const sys_days issued = valued - days{1 + pick(730)};
    if (thirty &&
        (unsigned{year_month_day{valued}.day()} > 27 || unsigned{year_month_day{maturity}.day()} > 27 ||
         unsigned{year_month_day{issued}.day()} > 27 || left < 3)) {
      continue;
    }
    MoneyMarketRow row{
        .Terms = {.ParValue = 100.0L * (1 + pick(3)), .MaturityDate = Serial(maturity), .Kind = kind},
        .Basis = basis,
        .Valued = Serial(valued),
        .Rate = 0.01L + 0.01L * pick(1200)};
    if (kind == Security::Discount) {
      row.Terms.Redemption = pick(2) == 0 ? 100 : 98.5L + 0.25L * pick(20);
    } else {
      row.Terms.CouponRate = 0.125L * pick(96);
      row.Terms.IssueDate = Serial(issued);
      row.Rate -= 1;
    }
    rows.push_back(row);
  }
  return rows;
}

Result<Pricing> Priced(const MoneyMarketRow& row, Quote given) {
  return PriceBond(PricingRequest{.Bond = row.Terms,
                                  .Given = given,
                                  .Choice = {.Method = PricingMethod::Market, .Basis = row.Basis},
                                  .ValuationDate = row.Valued});
}

QuantLib::Date ToQuantLib(double serial) {
  const year_month_day date = DateOf(serial);
  return QuantLib::Date(static_cast<QuantLib::Day>(unsigned{date.day()}),
                        static_cast<QuantLib::Month>(unsigned{date.month()}),
                        static_cast<QuantLib::Year>(int{date.year()}));
}

// QuantLib's counter of each basis but actual/actual, whose money-market year (YEARFRAC's) it has
// not.
QuantLib::DayCounter PeerDayCounter(DayBasis basis) {
  switch (basis) {
    case DayBasis::UsThirty360:
      return QuantLib::Thirty360(QuantLib::Thirty360::USA);
    case DayBasis::EuropeanThirty360:
      return QuantLib::Thirty360(QuantLib::Thirty360::European);
    case DayBasis::Actual360:
      return QuantLib::Actual360();
    case DayBasis::Actual365:
    case DayBasis::ActualActual:
      break;
  }
  return QuantLib::Actual365Fixed();
}

void SetEvaluationDate(const QuantLib::Date& date) {
  if (QuantLib::Settings::instance().evaluationDate() != date)
    QuantLib::Settings::instance().evaluationDate() = date;
}

// Discount paper is QuantLib's zero-coupon bond: its money-market yield is the simple yield that
// gives its price on the basis' days, and its bond-equivalent yield, up to half a year, the simple
// yield on actual/365, beyond it a half-yearly bond's. Price, then discount from that price, then
// price again.
TEST(DiscountPaper, YieldsAsQuantLibsZeroCouponBondAndFindsItsDiscountAgain) {
  int compared = 0;
  int pastHalfAYear = 0;
  for (const MoneyMarketRow& row : MoneyMarketRows(Security::Discount)) {
    const Result<Pricing> priced = Priced(row, {QuoteKind::DiscountRate, row.Rate});
    if (!priced.Value) {
      // A discount that takes the price to 0 and below, over years.
      EXPECT_EQ(priced.Refused.Failed, Input::Quote) << row << ": " << priced.Refused.Reason;
      continue;
    }
    const Pricing& pricing = *priced.Value;
    const long double clean = pricing.Prices.CleanPrice;
    EXPECT_EQ(pricing.Prices.DirtyPrice, clean) << row;
    const Pricing again = Priced(row, {QuoteKind::CleanPrice, clean}).Value.value();
    EXPECT_NEAR(static_cast<double>(again.MarketRate), static_cast<double>(row.Rate), 1e-12) << row;
    EXPECT_NEAR(static_cast<double>(again.Discount->MoneyMarket),
                static_cast<double>(pricing.Discount->MoneyMarket), 1e-10)
        << row;
    if (row.Basis == DayBasis::ActualActual) continue;
    ++compared;
    const QuantLib::Date settle = ToQuantLib(row.Valued);
    SetEvaluationDate(settle);
    const QuantLib::ZeroCouponBond bill(0, QuantLib::NullCalendar(), 100.0,
                                        ToQuantLib(row.Terms.MaturityDate), QuantLib::Unadjusted,
                                        static_cast<double>(row.Terms.Redemption), settle - 1);
    const double per100 = static_cast<double>(clean * 100 / row.Terms.ParValue);
    using QuantLib::BondFunctions;
    const double simple = BondFunctions::yield(bill, per100, PeerDayCounter(row.Basis), QuantLib::Simple,
                                               QuantLib::Annual, settle, 1e-14, 100, 0.05);
    EXPECT_NEAR(static_cast<double>(pricing.Discount->MoneyMarket), simple * 100, 1e-9) << row;
    const double days = CalendarDays(DateOf(row.Valued), DateOf(row.Terms.MaturityDate));
    if (days <= 182) {
      const double equivalent =
          BondFunctions::yield(bill, per100, QuantLib::Actual365Fixed(), QuantLib::Simple, QuantLib::Annual,
                               settle, 1e-14, 100, 0.05);
      EXPECT_NEAR(static_cast<double>(pricing.Discount->BondEquivalent.value()), equivalent * 100, 1e-9)
          << row;
    } else if (days <= 365) {
      // A half-yearly bond's yield: a coupon of half the yield at half a year, reinvested at the
      // yield for the days beyond, grows the price to the redemption.
      ++pastHalfAYear;
      const long double yield = pricing.Discount->BondEquivalent.value() / 100;
      const long double perRedemption = clean / row.Terms.ParValue * 100 / row.Terms.Redemption;
      EXPECT_NEAR(static_cast<double>(perRedemption * (1 + yield / 2) * (1 + yield * (days - 182.5L) / 365)),
                  1.0, 1e-12)
          << row;
    }
    EXPECT_EQ(pricing.Discount->BondEquivalent.has_value(), days <= 365) << row;
  }
  EXPECT_GT(compared, 1500);
  EXPECT_GT(pastHalfAYear, 300);
}

// A note paying interest at maturity is QuantLib's fixed-rate bond of one coupon period from issue to
// maturity, priced at simple interest: the price, its accrued interest and the rate found from it.
TEST(InterestAtMaturity, PricesAsQuantLibsOnePeriodBondAndFindsItsRateAgain) {
  int compared = 0;
  for (const MoneyMarketRow& row : MoneyMarketRows(Security::AtMaturity)) {
    const Pricing pricing = Priced(row, {QuoteKind::MarketRate, row.Rate}).Value.value();
    for (const auto& [kind, price] : {std::pair{QuoteKind::CleanPrice, pricing.Prices.CleanPrice},
                                      std::pair{QuoteKind::DirtyPrice, pricing.Prices.DirtyPrice}}) {
      const Pricing again = Priced(row, {kind, price}).Value.value();
      EXPECT_NEAR(static_cast<double>(again.MarketRate), static_cast<double>(row.Rate), 1e-10) << row;
      EXPECT_EQ(again.Prices.AccruedInterest, pricing.Prices.AccruedInterest) << row;
    }
    if (row.Basis == DayBasis::ActualActual) continue;
    ++compared;
    const QuantLib::Date settle = ToQuantLib(row.Valued);
    SetEvaluationDate(settle);
    const QuantLib::DayCounter dayCounter = PeerDayCounter(row.Basis);
    const QuantLib::Schedule once({ToQuantLib(*row.Terms.IssueDate), ToQuantLib(row.Terms.MaturityDate)});
    const QuantLib::FixedRateBond note(
        0, 100.0, once, std::vector<QuantLib::Rate>{static_cast<double>(row.Terms.CouponRate) / 100},
        dayCounter);
    const double scale = static_cast<double>(row.Terms.ParValue) / 100;
    using QuantLib::BondFunctions;
    EXPECT_NEAR(static_cast<double>(pricing.Prices.CleanPrice),
                scale * BondFunctions::cleanPrice(note, static_cast<double>(row.Rate) / 100, dayCounter,
                                                  QuantLib::Simple, QuantLib::Annual, settle),
                1e-9)
        << row;
    EXPECT_NEAR(static_cast<double>(pricing.Prices.AccruedInterest),
                scale * BondFunctions::accruedAmount(note, settle), 1e-9)
        << row;
  }
  EXPECT_GT(compared, 1500);
}

struct YearsRow {
  const char* Name;
  year_month_day From;
  year_month_day To;
  double Years;
};

// The spreadsheet YEARFRAC's actual/actual, which the money-market securities count in: the
// leap year's days where it applies, an average year across more than one.
TEST(ActualYears, CountsAsTheSpreadsheetsYearFraction) {
  const YearsRow rows[] = {
      {"within a leap year", 2024y / 1 / 10, 2024y / 2 / 1, 22.0 / 366},
      {"within an ordinary year", 2023y / 1 / 10, 2023y / 2 / 1, 22.0 / 365},
      {"across a 29 February", 2023y / 11 / 1, 2024y / 3 / 1, 121.0 / 366},
      {"to a 29 February", 2023y / 3 / 1, 2024y / 2 / 29, 365.0 / 366},
      {"after one, within a year", 2024y / 3 / 1, 2025y / 2 / 1, 337.0 / 365},
      {"a whole ordinary year", 2022y / 3 / 1, 2023y / 3 / 1, 1.0},
      {"over a year: the average of the years touched", 2023y / 11 / 1, 2026y / 3 / 1, 851.0 / (1461.0 / 4)},
  };
  for (const YearsRow& row : rows) {
    EXPECT_NEAR(static_cast<double>(ActualYears(row.From, row.To)), row.Years, 1e-15) << row.Name;
  }
}

}  // namespace
}  // namespace parvion
