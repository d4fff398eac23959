// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <ql/instruments/bonds/fixedratebond.hpp>
#include <ql/pricingengines/bond/bondfunctions.hpp>
#include <ql/settings.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual360.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <ql/time/daycounters/actualactual.hpp>
#include <ql/time/daycounters/thirty360.hpp>
#include <ql/time/schedule.hpp>
#include <random>
#include <vector>

#include "CashFlows.h"
#include "CouponSchedule.h"
#include "DateText.h"
#include "DaySerial.h"
#include "MarketBonds.h"
#include "MarketPricing.h"
#include "MarketRisk.h"
#include "Pricing.h"

namespace parvion {

namespace {

using namespace std::chrono;

double D(const year_month_day& date) { return Serial(date); }

// ---- The coupon-day functions -------------------------------------------------------------

struct CouponDaysRow {
  const char* Name;
  year_month_day Valued;
  year_month_day Maturity;
  int Frequency;
  int Basis;
  year_month_day Previous;
  year_month_day Next;
  int CouponsLeft;
  double A;
  double DSC;
  double E;
};

// The first row is the spreadsheet coupon functions' public example; the others are counted by
// hand from the day-count rules.
const CouponDaysRow CouponDaysRows[] = {
    {"public example, actual/actual", 2011y / 1 / 25, 2011y / 11 / 15, 2, 1, 2010y / 11 / 15, 2011y / 5 / 15,
     2, 71, 110, 181},
    {"on a coupon date the period starts there", 2025y / 5 / 15, 2030y / 11 / 15, 2, 1, 2025y / 5 / 15,
     2025y / 11 / 15, 11, 0, 184, 184},
    {"end of February keeps coupons on last days", 2030y / 9 / 15, 2031y / 2 / 28, 2, 1, 2030y / 8 / 31,
     2031y / 2 / 28, 1, 15, 166, 181},
    {"leap-year February, quarterly", 2031y / 12 / 15, 2032y / 2 / 29, 4, 1, 2031y / 11 / 30, 2032y / 2 / 29,
     1, 15, 76, 91},
    {"a 30th is no month end: February coupons on the 28th", 2030y / 3 / 10, 2030y / 8 / 30, 2, 1,
     2030y / 2 / 28, 2030y / 8 / 30, 1, 10, 173, 183},
    {"monthly from a 31st", 2025y / 2 / 10, 2026y / 3 / 31, 12, 1, 2025y / 1 / 31, 2025y / 2 / 28, 14, 10, 18,
     28},
    {"every four months", 2025y / 1 / 1, 2027y / 5 / 20, 3, 1, 2024y / 9 / 20, 2025y / 1 / 20, 8, 103, 19,
     122},
    {"every two months", 2025y / 1 / 1, 2027y / 5 / 20, 6, 1, 2024y / 11 / 20, 2025y / 1 / 20, 15, 42, 19,
     61},
    {"zero coupon: half-yearly periods", 2025y / 1 / 1, 2030y / 8 / 1, 0, 1, 2024y / 8 / 1, 2025y / 2 / 1, 12,
     153, 31, 184},
    // From the last of February to a 31st: the US rule makes both the 30th, the European keeps the 28th.
    {"US 30/360 after a February coupon", 2031y / 3 / 31, 2031y / 8 / 31, 2, 0, 2031y / 2 / 28,
     2031y / 8 / 31, 1, 30, 150, 180},
    {"European 30/360 after a February coupon", 2031y / 3 / 31, 2031y / 8 / 31, 2, 4, 2031y / 2 / 28,
     2031y / 8 / 31, 1, 32, 148, 180},
    {"actual/360 counts actual days in a 180-day period", 2031y / 3 / 31, 2031y / 8 / 31, 2, 2,
     2031y / 2 / 28, 2031y / 8 / 31, 1, 31, 153, 180},
    {"actual/365 counts actual days in a 182.5-day period", 2031y / 3 / 31, 2031y / 8 / 31, 2, 3,
     2031y / 2 / 28, 2031y / 8 / 31, 1, 31, 153, 182.5},
    {"US 30/360 from a 15th to a 31st", 2025y / 1 / 31, 2030y / 7 / 15, 2, 0, 2025y / 1 / 15, 2025y / 7 / 15,
     11, 16, 164, 180},
    {"US 30/360: the day before an end-of-month coupon is a whole period", 2031y / 8 / 30, 2031y / 8 / 31, 2,
     0, 2031y / 2 / 28, 2031y / 8 / 31, 1, 180, 0, 180},
};

TEST(FindCouponDays, CountsThePeriodTheValuationDateFallsIn) {
  for (const CouponDaysRow& row : CouponDaysRows) {
    const MarketBond bond = Bond(100, 5, row.Frequency, row.Basis, D(row.Maturity), D(row.Valued));
    const Result<CouponDays> days = FindCouponDays(bond);
    ASSERT_TRUE(days.Value) << row.Name << ": " << days.Refused.Reason;
    EXPECT_EQ(days.Value->PreviousCoupon, D(row.Previous)) << row.Name;
    EXPECT_EQ(days.Value->NextCoupon, D(row.Next)) << row.Name;
    EXPECT_EQ(days.Value->CouponsLeft, row.CouponsLeft) << row.Name;
    EXPECT_EQ(days.Value->A, row.A) << row.Name;
    EXPECT_EQ(days.Value->DSC, row.DSC) << row.Name;
    EXPECT_EQ(days.Value->E, row.E) << row.Name;
  }
}

struct RefusalRow {
  const char* Name;
  int Frequency;
  int Basis;
  year_month_day Maturity;
  Input Failed;
  const char* Reason;
};

TEST(FindCouponDays, RefusesWhatTheMethodCannotCount) {
  const RefusalRow rows[] = {
      {"five a year", 5, 1, 2030y / 8 / 1, Input::Frequency, "5 coupons a year do not fall"},
      {"seven a year", 7, 1, 2030y / 8 / 1, Input::Frequency, "7 coupons a year do not fall"},
      {"thirteen a year", 13, 1, 2030y / 8 / 1, Input::Frequency, "13 coupons a year"},
      {"negative frequency", -1, 1, 2030y / 8 / 1, Input::Frequency, "-1 coupons a year"},
      {"maturity on the valuation date", 2, 1, 2025y / 1 / 1, Input::Maturity,
       "the maturity date 1/1/2025 is not after the valuation date 1/1/2025"},
      {"maturity before it", 2, 1, 2024y / 12 / 31, Input::Maturity,
       "the maturity date 12/31/2024 is not after"},
  };
  for (const RefusalRow& row : rows) {
    const MarketBond bond = Bond(1000, 5, row.Frequency, row.Basis, D(row.Maturity), D(2025y / 1 / 1));
    const Result<CouponDays> days = FindCouponDays(bond);
    EXPECT_FALSE(days.Value) << row.Name;
    EXPECT_EQ(days.Refused.Failed, row.Failed) << row.Name;
    EXPECT_NE(days.Refused.Reason.find(row.Reason), std::string::npos)
        << row.Name << ": " << days.Refused.Reason;
    // Every entry point refuses alike.
    EXPECT_EQ(MarketPrice(bond, 5).Refused.Reason, days.Refused.Reason) << row.Name;
    EXPECT_EQ(MarketYield(bond, PriceKind::Clean, 1000).Refused.Reason, days.Refused.Reason) << row.Name;
    EXPECT_EQ(MarketRiskAt(bond, 5).Refused.Reason, days.Refused.Reason) << row.Name;
  }
}

// ---- The public worked examples of the spreadsheet bond functions -----------------------------

enum class Figure { CleanPrice, Yield, Duration, ModifiedDuration };

struct WorkedExample {
  const char* Name;
  Figure Asked;
  year_month_day Valued;
  year_month_day Maturity;
  double Coupon;
  double Given;  // the yield, or the clean price for Yield
  int Frequency;
  int Basis;
  double Expected;
  double Tolerance;
};

long double Compute(const WorkedExample& example) {
  const MarketBond bond =
      Bond(100, example.Coupon, example.Frequency, example.Basis, D(example.Maturity), D(example.Valued));
  switch (example.Asked) {
    case Figure::CleanPrice:
      return MarketPrice(bond, example.Given).Value.value().CleanPrice;
    case Figure::Yield:
      return MarketYield(bond, PriceKind::Clean, example.Given).Value.value();
    case Figure::Duration:
      return MarketRiskAt(bond, example.Given).Value.value().Duration;
    case Figure::ModifiedDuration:
      return MarketRiskAt(bond, example.Given).Value.value().ModifiedDuration;
  }
  return 0;
}

TEST(MarketConvention, GivesThePublicWorkedExamples) {
  // Expected values as the spreadsheet functions' documentation prints them; the yield example
  // gives its price to five decimals and its yield to a tenth of a percent.
  const WorkedExample examples[] = {
      {"PRICE, basis 0", Figure::CleanPrice, 2008y / 2 / 15, 2017y / 11 / 15, 5.75, 6.5, 2, 0,
       94.6343616213221, 1e-11},
      {"YIELD, basis 0", Figure::Yield, 2008y / 2 / 15, 2016y / 11 / 15, 5.75, 95.04287, 2, 0, 6.5, 1e-4},
      {"DURATION, basis 1", Figure::Duration, 2018y / 7 / 1, 2048y / 1 / 1, 8, 9, 2, 1, 10.9191452815919,
       1e-11},
      {"MDURATION, basis 1", Figure::ModifiedDuration, 2008y / 1 / 1, 2016y / 1 / 1, 8, 9, 2, 1,
       5.73566981391884, 1e-11},
  };
  for (const WorkedExample& example : examples) {
    EXPECT_NEAR(static_cast<double>(Compute(example)), example.Expected, example.Tolerance) << example.Name;
  }
}

// ---- QuantLib, the independent peer ---------------------------------------------------------

QuantLib::Date ToQuantLib(const year_month_day& date) {
  return QuantLib::Date(static_cast<QuantLib::Day>(static_cast<unsigned>(date.day())),
                        static_cast<QuantLib::Month>(static_cast<unsigned>(date.month())),
                        static_cast<QuantLib::Year>(static_cast<int>(date.year())));
}

QuantLib::DayCounter PeerDayCounter(int basis) {
  using QuantLib::Thirty360;
  if (basis == 0) return Thirty360(Thirty360::USA);
  if (basis == 4) return Thirty360(Thirty360::European);
  return QuantLib::ActualActual(QuantLib::ActualActual::ISMA);
}

// Per 100 of par; yields as fractions.
struct PeerFigures {
  double Clean;
  double Accrued;
  double YieldFromClean;
  double Duration;
  double Modified;
  double Convexity;
};

// A fixed-rate bond (coupon 0 on half-yearly dates for a zero-coupon bond) with unadjusted
// coupon dates run back from maturity, month ends kept when the maturity is one, issued long
// enough before the valuation date that its period is a regular one. With one coupon left the
// spreadsheet's formulas discount at simple interest, QuantLib's Simple compounding.
class QuantLibBond {
 public:
  QuantLibBond(const year_month_day& valued, const year_month_day& maturity, double coupon, int frequency,
               int basis)
      : settle_(ToQuantLib(valued)),
        frequency_(static_cast<QuantLib::Frequency>(frequency == 0 ? 2 : frequency)),
        dayCounter_(PeerDayCounter(basis)),
        schedule_(
            settle_ - QuantLib::Period(2, QuantLib::Years), ToQuantLib(maturity),
            QuantLib::Period(frequency_), QuantLib::NullCalendar(), QuantLib::Unadjusted,
            QuantLib::Unadjusted, QuantLib::DateGeneration::Backward,
            maturity.day() == year_month_day_last{maturity.year(), month_day_last{maturity.month()}}.day()),
        bond_(0, 100.0, schedule_, std::vector<QuantLib::Rate>{frequency == 0 ? 0.0 : coupon / 100},
              dayCounter_, QuantLib::Unadjusted, 100.0, schedule_.startDate()) {
    if (QuantLib::Settings::instance().evaluationDate() != settle_) {
      QuantLib::Settings::instance().evaluationDate() = settle_;
    }
  }

  // Where the two conventions part by design, the bond is set aside. The spreadsheet formulas
  // take every period as a whole one: on 30/360 a period from or to the last of February is not,
  // and QuantLib counts it as the days it has. And QuantLib's US 30/360 moves a 31st to the 30th
  // only after a 30th or 31st as written, so from the last of February to a 31st it counts a day
  // more than the US rule, which first moves the last of February to the 30th.
  bool CountsAlike(int basis) const {
    if (basis == 1) return true;
    const long whole = 360 / static_cast<long>(frequency_);
    const std::vector<QuantLib::Date>& dates = schedule_.dates();
    for (std::size_t i = 1; i < dates.size(); ++i) {
      if (dates[i] <= settle_) continue;
      if (dayCounter_.dayCount(dates[i - 1], dates[i]) != whole) return false;
      const QuantLib::Date& previous = dates[i - 1];
      if (basis == 0 && dates[i - 1] <= settle_ && previous.month() == QuantLib::February &&
          QuantLib::Date::isEndOfMonth(previous) && settle_.dayOfMonth() == 31) {
        return false;
      }
    }
    return true;
  }

  PeerFigures At(double yield, bool oneCouponLeft) const {
    using QuantLib::BondFunctions;
    const QuantLib::Compounding pricing = oneCouponLeft ? QuantLib::Simple : QuantLib::Compounded;
    PeerFigures figures{};
    figures.Clean = BondFunctions::cleanPrice(bond_, yield, dayCounter_, pricing, frequency_, settle_);
    figures.Accrued = BondFunctions::accruedAmount(bond_, settle_);
    figures.YieldFromClean = BondFunctions::yield(bond_, figures.Clean, dayCounter_, pricing, frequency_,
                                                  settle_, 1e-13, 100, 0.05);
    // The modified duration and the convexity are those of the rate as the price is discounted at
    // it: at simple interest with one coupon left.
    const QuantLib::InterestRate compounded(yield, dayCounter_, QuantLib::Compounded, frequency_);
    const QuantLib::InterestRate discounted(yield, dayCounter_, pricing, frequency_);
    figures.Duration = BondFunctions::duration(bond_, compounded, QuantLib::Duration::Macaulay, settle_);
    figures.Modified = BondFunctions::duration(bond_, discounted, QuantLib::Duration::Modified, settle_);
    figures.Convexity = BondFunctions::convexity(bond_, discounted, settle_);
    return figures;
  }

  // The payments after the valuation date that pay something, as date serials and amounts per 100
  // of par, a coupon and the redemption on one date added together.
  std::vector<std::pair<double, double>> Payments() const {
    std::vector<std::pair<double, double>> payments;
    for (const auto& flow : bond_.cashflows()) {
      if (flow->date() <= settle_ || flow->amount() == 0) continue;
      const auto date = static_cast<double>(flow->date().serialNumber());
      if (!payments.empty() && payments.back().first == date) {
        payments.back().second += flow->amount();
      } else {
        payments.emplace_back(date, flow->amount());
      }
    }
    return payments;
  }

 private:
  QuantLib::Date settle_;
  QuantLib::Frequency frequency_;
  QuantLib::DayCounter dayCounter_;
  QuantLib::Schedule schedule_;
  QuantLib::FixedRateBond bond_;
};

struct GridBond {
  year_month_day Valued;
  year_month_day Maturity;
};

// Valuation dates on, just after and between coupon dates, in February and on 31sts; maturities
// on month ends (February ones among them), mid-month, within one period and a day away.
std::vector<GridBond> GridBonds() {
  const year_month_day maturities[] = {2030y / 8 / 15,  2031y / 2 / 28, 2032y / 2 / 29,  2030y / 6 / 30,
                                       2030y / 12 / 31, 2031y / 3 / 31, 2029y / 11 / 30, 2030y / 1 / 31,
                                       2054y / 11 / 15, 2025y / 4 / 30};
  const year_month_day valuations[] = {2025y / 2 / 15,  2025y / 2 / 16, 2025y / 2 / 28,
                                       2024y / 2 / 29,  2025y / 3 / 10, 2025y / 3 / 31,
                                       2024y / 12 / 31, 2025y / 1 / 1,  2024y / 8 / 31};
  std::vector<GridBond> bonds;
  for (const year_month_day& maturity : maturities) {
    for (const year_month_day& valued : valuations) {
      if (sys_days{valued} < sys_days{maturity}) bonds.push_back({valued, maturity});
    }
  }
  // A day before maturity, and a week.
  for (const year_month_day& maturity : {2025y / 3 / 31, 2025y / 6 / 15, 2028y / 2 / 29}) {
    bonds.push_back({year_month_day{sys_days{maturity} - days{1}}, maturity});
    bonds.push_back({year_month_day{sys_days{maturity} - days{7}}, maturity});
  }
  return bonds;
}

// On 30/360 the days to the last payment can count 0 while a day is left: the price is then
// the same at every yield.
bool PriceTellsNoYield(const CouponDays& days) { return days.CouponsLeft == 1 && days.DSC == 0; }

constexpr double PriceAgreement = 1e-9;  // per 100 of par
constexpr double YieldAgreement = 1e-9;  // percentage points
constexpr double RiskAgreement = 1e-9;   // years, and years squared

TEST(MarketConvention, AgreesWithQuantLib) {
  // Low, middling and high coupons, at yields above and below them.
  const std::pair<double, double> couponsAndYields[] = {{0.625, 4.05}, {5.25, 4.68}, {12, 3}};
  int compared[5] = {};
  int setAside[5] = {};
  for (const int basis : {1, 0, 4}) {
    for (const int frequency : {0, 1, 2, 3, 4, 6, 12}) {
      for (const GridBond& grid : GridBonds()) {
        for (const auto& [coupon, yield] : couponsAndYields) {
          const MarketBond bond = Bond(100, coupon, frequency, basis, D(grid.Maturity), D(grid.Valued));
          const QuantLibBond peerBond(grid.Valued, grid.Maturity, coupon, frequency, basis);
          if (!peerBond.CountsAlike(basis)) {
            ++setAside[basis];
            continue;
          }
          ++compared[basis];
          const CouponDays days = FindCouponDays(bond).Value.value();
          const PeerFigures peer = peerBond.At(yield / 100, days.CouponsLeft == 1);
          const BondResults prices = MarketPrice(bond, yield).Value.value();
          const RiskFigures risk = MarketRiskAt(bond, yield).Value.value();
          EXPECT_NEAR(static_cast<double>(prices.CleanPrice), peer.Clean, PriceAgreement) << bond;
          EXPECT_NEAR(static_cast<double>(prices.AccruedInterest), peer.Accrued, PriceAgreement) << bond;
          const Result<long double> solved = MarketYield(bond, PriceKind::Clean, peer.Clean);
          if (PriceTellsNoYield(days)) {
            EXPECT_FALSE(solved.Value) << bond;
          } else {
            ASSERT_TRUE(solved.Value) << bond << ": " << solved.Refused.Reason;
            EXPECT_NEAR(static_cast<double>(*solved.Value), peer.YieldFromClean * 100, YieldAgreement)
                << bond;
          }
          EXPECT_NEAR(static_cast<double>(risk.Duration), peer.Duration, RiskAgreement) << bond;
          EXPECT_NEAR(static_cast<double>(risk.ModifiedDuration), peer.Modified, RiskAgreement) << bond;
          EXPECT_NEAR(static_cast<double>(risk.Convexity), peer.Convexity, RiskAgreement) << bond;
        }
      }
    }
  }
  // Every bond of the grid on actual/actual; most on 30/360.
  EXPECT_EQ(setAside[1], 0);
  for (const int basis : {0, 4}) {
    EXPECT_GT(compared[basis], setAside[basis]) << "basis " << basis;
  }
}

// ---- QuantLib on odd periods ----------------------------------------------------------------

// Every basis as QuantLib names it; actual/360 and actual/365 accrue every coupon, regular ones
// too, by its actual days.
QuantLib::DayCounter PeerOddDayCounter(int basis) {
  if (basis == 2) return QuantLib::Actual360();
  if (basis == 3) return QuantLib::Actual365Fixed();
  return PeerDayCounter(basis);
}

bool IsMonthEnd(const year_month_day& date) {
  return date.day() == year_month_day_last{date.year(), month_day_last{date.month()}}.day();
}

// A date `periods` coupon periods of `monthsApart` before `anchor` (after it for a negative
// count), on the anchor's day or the month's last, and on last days throughout from a last day.
year_month_day PeriodsBefore(const year_month_day& anchor, int periods, int monthsApart) {
  const year_month month = year_month{anchor.year(), anchor.month()} - months{periods * monthsApart};
  const day last = year_month_day_last{month.year(), month_day_last{month.month()}}.day();
  return year_month_day{month.year(), month.month(),
                        IsMonthEnd(anchor) || anchor.day() > last ? last : anchor.day()};
}

struct OddGridBond {
  MarketBond Bond;
  long double Yield;
  year_month_day Issue;  // the schedule's start: the issue date, or a regular coupon date long ago
  year_month_day Valued;
  year_month_day Maturity;
  std::optional<year_month_day> FirstCoupon;
  std::optional<year_month_day> LastCoupon;
};

// Random odd first and last periods, short and long, on every basis and frequency; one bond in
// four has its coupon dates on month ends, which include February's.
std::vector<OddGridBond> OddGridBonds() {
  std::mt19937 random(20081111);
  const auto pick = [&random](int count) {
    return static_cast<int>(random() % static_cast<unsigned>(count));
  };
  std::vector<OddGridBond> bonds;
  for (int i = 0; i < 4000; ++i) {
    const int basis = i % 5;
    const int frequency = std::array{1, 2, 4, 12}[static_cast<std::size_t>(i / 5 % 4)];
    const int monthsApart = 12 / frequency;
    const bool oddFirst = i / 20 % 2 == 0;
    const year_month anchorMonth = year_month{2030y, January} + months{pick(120)};
    const year_month_day anchor =
        pick(4) == 0
            ? year_month_day{year_month_day_last{anchorMonth.year(), month_day_last{anchorMonth.month()}}}
            : year_month_day{anchorMonth.year(), anchorMonth.month(),
                             day(static_cast<unsigned>(1 + pick(28)))};
    const int periodDays = 365 / frequency;
    OddGridBond grid{};
    if (oddFirst) {
      grid.Maturity = anchor;
      grid.FirstCoupon = PeriodsBefore(anchor, 1 + pick(12), monthsApart);
      grid.Issue = year_month_day{sys_days{*grid.FirstCoupon} - days{1 + pick(2 * periodDays)}};
      grid.Valued = year_month_day{sys_days{grid.Issue} + days{pick(3 * periodDays)}};
    } else {
      grid.LastCoupon = anchor;
      grid.Maturity = year_month_day{sys_days{anchor} + days{1 + pick(2 * periodDays)}};
      grid.Issue = PeriodsBefore(anchor, 12, monthsApart);
      grid.Valued = year_month_day{sys_days{grid.Maturity} - days{1 + pick(4 * periodDays)}};
    }
    if (sys_days{grid.Valued} >= sys_days{grid.Maturity}) continue;
    const double coupon = 0.625 * (1 + pick(20));
    grid.Yield = 0.5L + 0.25L * pick(48);
    grid.Bond =
        Bond(100, coupon, frequency, basis, D(grid.Maturity), D(grid.Valued), pick(2) == 0 ? 100.0L : 104.0L);
    if (grid.FirstCoupon) {
      grid.Bond.Terms.IssueDate = D(grid.Issue);
      grid.Bond.Terms.FirstCoupon = D(*grid.FirstCoupon);
    }
    if (grid.LastCoupon) grid.Bond.Terms.LastCoupon = D(*grid.LastCoupon);
    bonds.push_back(grid);
  }
  return bonds;
}

// The bond as QuantLib's irregular schedule: coupon dates unadjusted, run back from the last
// coupon date or maturity, with the first coupon date as the end of its first period.
PeerFigures PeerOddFigures(const OddGridBond& grid, bool onePaymentLeft) {
  const QuantLib::Date settle = ToQuantLib(grid.Valued);
  if (QuantLib::Settings::instance().evaluationDate() != settle)
    QuantLib::Settings::instance().evaluationDate() = settle;
  const auto frequency = static_cast<QuantLib::Frequency>(grid.Bond.Terms.Frequency);
  const QuantLib::DayCounter dayCounter = PeerOddDayCounter(Number(grid.Bond.Basis));
  const QuantLib::Schedule schedule(
      ToQuantLib(grid.Issue), ToQuantLib(grid.Maturity), QuantLib::Period(frequency),
      QuantLib::NullCalendar(), QuantLib::Unadjusted, QuantLib::Unadjusted,
      QuantLib::DateGeneration::Backward, IsMonthEnd(grid.LastCoupon.value_or(grid.Maturity)),
      grid.FirstCoupon ? ToQuantLib(*grid.FirstCoupon) : QuantLib::Date(),
      grid.LastCoupon ? ToQuantLib(*grid.LastCoupon) : QuantLib::Date());
  const QuantLib::FixedRateBond bond(
      0, 100.0, schedule, std::vector<QuantLib::Rate>{static_cast<double>(grid.Bond.Terms.CouponRate) / 100},
      dayCounter, QuantLib::Unadjusted, static_cast<double>(grid.Bond.Terms.Redemption),
      ToQuantLib(grid.Issue));
  using QuantLib::BondFunctions;
  const QuantLib::Compounding pricing = onePaymentLeft ? QuantLib::Simple : QuantLib::Compounded;
  const double yield = static_cast<double>(grid.Yield) / 100;
  PeerFigures figures{};
  figures.Clean = BondFunctions::cleanPrice(bond, yield, dayCounter, pricing, frequency, settle);
  figures.Accrued = BondFunctions::accruedAmount(bond, settle);
  figures.YieldFromClean =
      BondFunctions::yield(bond, figures.Clean, dayCounter, pricing, frequency, settle, 1e-13, 100, 0.05);
  const QuantLib::InterestRate compounded(yield, dayCounter, QuantLib::Compounded, frequency);
  const QuantLib::InterestRate discounted(yield, dayCounter, pricing, frequency);
  figures.Duration = BondFunctions::duration(bond, compounded, QuantLib::Duration::Macaulay, settle);
  figures.Modified = BondFunctions::duration(bond, discounted, QuantLib::Duration::Modified, settle);
  figures.Convexity = BondFunctions::convexity(bond, discounted, settle);
  return figures;
}

// Where the two part by design, and a bond meets it (docs/accuracy.md tells how and by how much).
enum class Parting {
  None,
  // Actual/360 and actual/365: QuantLib pays every coupon for its actual days, the spreadsheet
  // functions a regular coupon as rate / f and only an odd one for its days.
  ActualCoupons,
  // Coupon dates on month ends: QuantLib steps an odd coupon's reference periods by whole months
  // from the first or last coupon date and leaves the month end (3/30 before 6/30); the
  // quasi-coupon dates here stay on month ends, as regular coupon dates do.
  MonthEnd,
  // 30/360 from or to a 31st or February's last day, where QuantLib counts a period as the days
  // it has and the spreadsheet functions' US rule moves the last of February to the 30th.
  Thirty360Ends,
};
constexpr int PartingCount = 4;

Parting PartingOf(const OddGridBond& grid) {
  if (Number(grid.Bond.Basis) == 2 || Number(grid.Bond.Basis) == 3) return Parting::ActualCoupons;
  const year_month_day& anchor = grid.LastCoupon.value_or(grid.Maturity);
  if (IsMonthEnd(anchor)) return Parting::MonthEnd;
  const auto lastOfFebruaryOr31st = [](const year_month_day& date) {
    return date.day() == day{31} || (date.month() == February && IsMonthEnd(date));
  };
  // Coupon dates on a 28th or 29th fall on February's last day in some years.
  if ((Number(grid.Bond.Basis) == 0 || Number(grid.Bond.Basis) == 4) &&
      (anchor.day() >= day{28} || lastOfFebruaryOr31st(grid.Issue) || lastOfFebruaryOr31st(grid.Valued) ||
       lastOfFebruaryOr31st(grid.Maturity))) {
    return Parting::Thirty360Ends;
  }
  return Parting::None;
}

TEST(OddPeriods, AgreeWithQuantLib) {
  int compared[PartingCount] = {};
  int differing[PartingCount] = {};
  for (const OddGridBond& grid : OddGridBonds()) {
    const MarketBond& bond = grid.Bond;
    const Result<BondResults> prices = MarketPrice(bond, grid.Yield);
    ASSERT_TRUE(prices.Value) << bond << ": " << prices.Refused.Reason;
    MarketBond regular = bond;
    regular.Terms.IssueDate = regular.Terms.FirstCoupon = std::nullopt;
    const bool onePaymentLeft = grid.LastCoupon ? sys_days{grid.Valued} >= sys_days{*grid.LastCoupon}
                                                : sys_days{grid.Valued} >= sys_days{*grid.FirstCoupon} &&
                                                      FindCouponDays(regular).Value.value().CouponsLeft == 1;
    const PeerFigures peer = PeerOddFigures(grid, onePaymentLeft);
    const RiskFigures risk = MarketRiskAt(bond, grid.Yield).Value.value();
    const Result<long double> solved = MarketYield(bond, PriceKind::Clean, peer.Clean);
    const double cleanGap = std::fabs(static_cast<double>(prices.Value->CleanPrice) - peer.Clean);
    const double gaps[] = {
        cleanGap,
        std::fabs(static_cast<double>(prices.Value->AccruedInterest) - peer.Accrued),
        solved.Value ? std::fabs(static_cast<double>(*solved.Value) - peer.YieldFromClean * 100) : 1.0,
        std::fabs(static_cast<double>(risk.Duration) - peer.Duration),
        std::fabs(static_cast<double>(risk.ModifiedDuration) - peer.Modified),
        std::fabs(static_cast<double>(risk.Convexity) - peer.Convexity)};
    const bool agrees = *std::max_element(std::begin(gaps), std::end(gaps)) <= PriceAgreement;
    const auto parting = static_cast<std::size_t>(PartingOf(grid));
    ++compared[parting];
    if (!agrees) ++differing[parting];
    if (parting == 0) {
      EXPECT_TRUE(agrees) << bond << ", yield " << static_cast<double>(grid.Yield) << ": clean " << gaps[0]
                          << ", accrued " << gaps[1] << ", yield " << gaps[2] << ", duration " << gaps[3]
                          << ", modified " << gaps[4] << ", convexity " << gaps[5];
    }
  }
  // The grid's bonds by where they part, and how many of them differ by more than 1e-9 in some
  // figure: counted from this grid, and written in docs/accuracy.md.
  const int expectedCompared[PartingCount] = {1714, 1570, 543, 101};
  const int expectedDiffering[PartingCount] = {0, 1352, 334, 9};
  for (int parting = 0; parting < PartingCount; ++parting) {
    EXPECT_EQ(compared[parting], expectedCompared[parting]) << "parting " << parting;
    EXPECT_EQ(differing[parting], expectedDiffering[parting]) << "parting " << parting;
  }
}

// ---- The dated payments ---------------------------------------------------------------------

// The market's method through the one entry, with its cash flows and coupon dates.
Pricing PricedWithCashFlows(const MarketBond& bond, long double yield) {
  const Result<Pricing> priced =
      PriceBond(PricingRequest{.Bond = bond.Terms,
                               .Given = {.Kind = QuoteKind::MarketRate, .Value = yield},
                               .Choice = {.Method = PricingMethod::Market, .Basis = bond.Basis},
                               .ValuationDate = bond.ValuationDate,
                               .Wanted = {.CashFlows = true, .CouponDates = true}});
  EXPECT_TRUE(priced.Value) << bond << ": " << priced.Refused.Reason;
  return priced.Value.value_or(Pricing{});
}

long double PresentValue(const std::vector<CashFlow>& flows) {
  long double sum = 0;
  for (const CashFlow& flow : flows) sum += flow.PresentValue;
  return sum;
}

// On every frequency, date by date and amount by amount QuantLib's payments of the same bond on
// actual/actual; discounted at the yield, they add up to the dirty price.
TEST(CashFlows, AreTheBondsPaymentsAndAddUpToTheDirtyPrice) {
  for (const int frequency : {0, 1, 2, 3, 4, 6, 12}) {
    for (const GridBond& grid : GridBonds()) {
      // A zero-coupon bond pays its redemption alone.
      for (const double coupon : {frequency == 0 ? 0.0 : 0.625, 12.0}) {
        if (frequency == 0 && coupon != 0) continue;
        const MarketBond bond = Bond(100, coupon, frequency, 1, D(grid.Maturity), D(grid.Valued));
        const Pricing pricing = PricedWithCashFlows(bond, 4.68L);
        const std::vector<std::pair<double, double>> peer =
            QuantLibBond(grid.Valued, grid.Maturity, coupon, frequency, 1).Payments();
        ASSERT_EQ(pricing.CashFlows.size(), peer.size()) << bond;
        for (std::size_t i = 0; i < peer.size(); ++i) {
          const CashFlow& flow = pricing.CashFlows[i];
          EXPECT_EQ(flow.Date, peer[i].first) << bond << ", payment " << i;
          EXPECT_NEAR(static_cast<double>(flow.Coupon + flow.Redemption), peer[i].second, 1e-12)
              << bond << ", payment " << i;
        }
        EXPECT_NEAR(static_cast<double>(PresentValue(pricing.CashFlows)),
                    static_cast<double>(pricing.Prices.DirtyPrice), 1e-12)
            << bond;
      }
    }
  }
}

// With odd first and last periods and a redemption off par, on every basis: the payments fall in
// date order after the valuation date, the first on the first coupon date while it is to come, the
// last at maturity with the redemption, each worth its amount at its discount; they add up to the
// dirty price. The coupon period the valuation date falls in ends on the first payment's date,
// and as many coupons are left as payments.
TEST(CashFlows, OfOddPeriodsAddUpToTheDirtyPrice) {
  for (const auto& grid : OddGridBonds()) {
    const BondTerms& terms = grid.Bond.Terms;
    const Pricing pricing = PricedWithCashFlows(grid.Bond, grid.Yield);
    const std::vector<CashFlow>& flows = pricing.CashFlows;
    ASSERT_FALSE(flows.empty()) << grid.Bond;
    if (terms.FirstCoupon && grid.Bond.ValuationDate < *terms.FirstCoupon) {
      EXPECT_EQ(flows.front().Date, *terms.FirstCoupon) << grid.Bond;
    }
    EXPECT_EQ(flows.back().Date, terms.MaturityDate) << grid.Bond;
    EXPECT_EQ(flows.back().Redemption, terms.Redemption * terms.ParValue / 100) << grid.Bond;
    const CouponDays& period = pricing.Coupons.value();
    EXPECT_EQ(period.NextCoupon, flows.front().Date) << grid.Bond;
    EXPECT_EQ(period.CouponsLeft, static_cast<int>(flows.size())) << grid.Bond;
    EXPECT_LE(period.PreviousCoupon, grid.Bond.ValuationDate) << grid.Bond;
    double after = grid.Bond.ValuationDate;
    long double periods = -1;
    for (const CashFlow& flow : flows) {
      EXPECT_GT(flow.Date, after) << grid.Bond;
      EXPECT_GT(flow.Periods, periods) << grid.Bond;
      EXPECT_EQ(flow.PresentValue, (flow.Coupon + flow.Redemption) * flow.Discount) << grid.Bond;
      after = flow.Date;
      periods = flow.Periods;
    }
    EXPECT_NEAR(static_cast<double>(PresentValue(flows)), static_cast<double>(pricing.Prices.DirtyPrice),
                1e-11)
        << grid.Bond << ", yield " << static_cast<double>(grid.Yield);
  }
}

// ---- Round trips ---------------------------------------------------------------------------

TEST(MarketYield, FindsTheYieldThatGaveThePrice) {
  const year_month_day valued = 2025y / 1 / 31;
  // A day, within one period, on a coupon date's eve, several periods, thirty years.
  const year_month_day maturities[] = {2025y / 2 / 1, 2025y / 3 / 15, 2025y / 7 / 31, 2030y / 8 / 1,
                                       2054y / 12 / 31};
  for (const int basis : {0, 1, 2, 3, 4}) {
    for (const int frequency : {0, 1, 2, 3, 4, 6, 12}) {
      for (const year_month_day& maturity : maturities) {
        for (const long double coupon : {0.0L, 5.25L, 100.0L}) {
          for (const long double yield : {0.0L, 0.01L, 4.68L, 25.0L, 100.0L}) {
            const MarketBond bond = Bond(1000, coupon, frequency, basis, D(maturity), D(valued));
            const BondResults prices = MarketPrice(bond, yield).Value.value();
            const bool tellsNoYield = PriceTellsNoYield(FindCouponDays(bond).Value.value());
            for (const auto& [kind, price] : {std::pair{PriceKind::Clean, prices.CleanPrice},
                                              std::pair{PriceKind::Dirty, prices.DirtyPrice}}) {
              const Result<long double> solved = MarketYield(bond, kind, price);
              if (tellsNoYield) {
                EXPECT_FALSE(solved.Value) << bond;
                continue;
              }
              ASSERT_TRUE(solved.Value) << bond << ": " << solved.Refused.Reason;
              EXPECT_NEAR(static_cast<double>(*solved.Value), static_cast<double>(yield),
                          static_cast<double>(YieldTolerance))
                  << bond << ", yield " << static_cast<double>(yield);
              const BondResults again = MarketPrice(bond, *solved.Value).Value.value();
              EXPECT_NEAR(static_cast<double>(again.DirtyPrice), static_cast<double>(prices.DirtyPrice),
                          10 * PriceAgreement)
                  << bond << ", yield " << static_cast<double>(yield);
            }
          }
        }
      }
    }
  }
}

// ---- Odd periods and redemption ------------------------------------------------------------

// An odd period exactly one regular period long is a regular one: the bond prices as if it had
// none. Mid-month dates, which 30/360 and actual/actual count as a whole period; actual/360 and
// actual/365 count an odd period's actual days against 360 / f or 365 / f, so not there.
TEST(OddPeriods, OneRegularPeriodLongPricesAsTheRegularBond) {
  const year_month_day maturity = 2030y / 8 / 15;
  for (const int basis : {0, 1, 4}) {
    for (const int frequency : {1, 2, 4, 12}) {
      const months apart{12 / frequency};
      for (const year_month_day& valued : {2025y / 1 / 20, 2030y / 8 / 1}) {
        const MarketBond regular = Bond(1000, 5.25, frequency, basis, D(maturity), D(valued));
        const CouponDays days = FindCouponDays(regular).Value.value();
        MarketBond oddFirst = regular;
        oddFirst.Terms.IssueDate = days.PreviousCoupon;
        oddFirst.Terms.FirstCoupon = days.NextCoupon;
        MarketBond oddLast = regular;
        oddLast.Terms.LastCoupon = D(maturity - apart);
        std::vector<MarketBond> oddBonds{oddLast};
        // A first coupon must come before maturity.
        if (days.NextCoupon < regular.Terms.MaturityDate) oddBonds.push_back(oddFirst);
        for (const MarketBond& odd : oddBonds) {
          const BondResults expected = MarketPrice(regular, 4.68L).Value.value();
          const Result<BondResults> prices = MarketPrice(odd, 4.68L);
          ASSERT_TRUE(prices.Value) << odd << ": " << prices.Refused.Reason;
          EXPECT_NEAR(static_cast<double>(prices.Value->CleanPrice), static_cast<double>(expected.CleanPrice),
                      1e-9)
              << odd;
          EXPECT_NEAR(static_cast<double>(prices.Value->AccruedInterest),
                      static_cast<double>(expected.AccruedInterest), 1e-9)
              << odd;
          const RiskFigures expectedRisk = MarketRiskAt(regular, 4.68L).Value.value();
          const RiskFigures risk = MarketRiskAt(odd, 4.68L).Value.value();
          EXPECT_NEAR(static_cast<double>(risk.Duration), static_cast<double>(expectedRisk.Duration), 1e-12)
              << odd;
          EXPECT_NEAR(static_cast<double>(risk.Convexity), static_cast<double>(expectedRisk.Convexity), 1e-12)
              << odd;
        }
      }
    }
  }
}

// Price, then yield from that price, then price again, on short and long odd first and last
// periods with the valuation date in, before and after them, at redemptions at, above and below par.
TEST(OddPeriods, FindTheYieldThatGaveThePrice) {
  struct Shape {
    const char* Name;
    year_month_day Valued;
    year_month_day Maturity;
    std::optional<year_month_day> Issue;
    std::optional<year_month_day> FirstCoupon;
    std::optional<year_month_day> LastCoupon;
  };
  const Shape shapes[] = {
      {"short first, valued in it", 2025y / 3 / 10, 2035y / 9 / 30, 2025y / 2 / 14, 2025y / 9 / 30, {}},
      {"long first, valued in its first quasi-period",
       2025y / 3 / 10,
       2035y / 9 / 30,
       2025y / 2 / 14,
       2026y / 3 / 31,
       {}},
      {"long first, valued in its last quasi-period",
       2025y / 12 / 1,
       2035y / 9 / 30,
       2025y / 2 / 14,
       2026y / 3 / 31,
       {}},
      {"long first, valued on its issue date",
       2025y / 2 / 14,
       2035y / 9 / 30,
       2025y / 2 / 14,
       2026y / 3 / 31,
       {}},
      {"after the odd first period", 2027y / 1 / 5, 2035y / 9 / 30, 2025y / 2 / 14, 2026y / 3 / 31, {}},
      {"short last, valued before it", 2025y / 3 / 10, 2031y / 1 / 20, {}, {}, 2030y / 11 / 15},
      {"short last, valued in it", 2030y / 12 / 1, 2031y / 1 / 20, {}, {}, 2030y / 11 / 15},
      {"long last, valued before it", 2025y / 3 / 10, 2031y / 8 / 20, {}, {}, 2030y / 11 / 15},
      {"long last, valued in it", 2031y / 6 / 1, 2031y / 8 / 20, {}, {}, 2030y / 11 / 15},
      {"long first and short last", 2025y / 3 / 10, 2031y / 1 / 20, 2025y / 2 / 14, 2026y / 5 / 15,
       2030y / 11 / 15},
      {"first coupon on the last coupon date", 2025y / 3 / 10, 2026y / 1 / 20, 2025y / 2 / 14,
       2025y / 11 / 15, 2025y / 11 / 15},
  };
  const auto serial = [](const std::optional<year_month_day>& date) {
    return date ? std::optional<double>(D(*date)) : std::nullopt;
  };
  for (const Shape& shape : shapes) {
    for (const int basis : {0, 1, 2, 3, 4}) {
      for (const int frequency : {1, 2, 4, 12}) {
        for (const long double redemption : {100.0L, 104.0L, 50.0L}) {
          for (const long double yield : {0.0L, 4.68L, 25.0L}) {
            const MarketBond bond =
                Bond(1000, 5.25, frequency, basis, D(shape.Maturity), D(shape.Valued), redemption,
                     serial(shape.Issue), serial(shape.FirstCoupon), serial(shape.LastCoupon));
            const Result<BondResults> prices = MarketPrice(bond, yield);
            // Yearly coupons miss some first coupon dates of the half-yearly shapes.
            if (!prices.Value && prices.Refused.Failed == Input::FirstCoupon) continue;
            ASSERT_TRUE(prices.Value) << shape.Name << ", " << bond << ": " << prices.Refused.Reason;
            const Result<long double> solved = MarketYield(bond, PriceKind::Clean, prices.Value->CleanPrice);
            ASSERT_TRUE(solved.Value) << shape.Name << ", " << bond << ": " << solved.Refused.Reason;
            EXPECT_NEAR(static_cast<double>(*solved.Value), static_cast<double>(yield), 1e-9)
                << shape.Name << ", " << bond;
            const BondResults again = MarketPrice(bond, *solved.Value).Value.value();
            EXPECT_NEAR(static_cast<double>(again.CleanPrice), static_cast<double>(prices.Value->CleanPrice),
                        10 * PriceAgreement)
                << shape.Name << ", " << bond;
            ASSERT_TRUE(MarketRiskAt(bond, yield).Value) << shape.Name << ", " << bond;
          }
        }
      }
    }
  }
}

TEST(MarketYield, RefusesPricesNoYieldGives) {
  const MarketBond bond = Bond(1000, 5.25, 2, 1, D(2030y / 8 / 1), D(2025y / 1 / 1));
  const long double accrued = MarketPrice(bond, 5).Value.value().AccruedInterest;
  struct Row {
    const char* Name;
    MarketBond Bond;
    PriceKind Kind;
    long double Price;
    const char* Reason;
  } const rows[] = {
      {"dirty price 0", bond, PriceKind::Dirty, 0, "the dirty price is above 0 at every rate"},
      {"negative dirty price", bond, PriceKind::Dirty, -5, "the dirty price is above 0 at every rate"},
      {"clean price at minus the accrued", bond, PriceKind::Clean, -accrued,
       "the clean price is above -21.8"},
      {"no number", bond, PriceKind::Clean, std::numeric_limits<long double>::quiet_NaN(),
       "no market rate gives"},
      {"par 0", Bond(0, 5.25, 2, 1, D(2030y / 8 / 1), D(2025y / 1 / 1)), PriceKind::Clean, 0,
       "the clean price is 0 at every market rate"},
      // US 30/360 counts a whole period from the last of February to the 30th of August.
      {"no days left to the last coupon", Bond(100, 5, 2, 0, D(2031y / 8 / 31), D(2031y / 8 / 30)),
       PriceKind::Clean, 100, "the clean price is 100 at every market rate"},
  };
  for (const Row& row : rows) {
    const Result<long double> solved = MarketYield(row.Bond, row.Kind, row.Price);
    EXPECT_FALSE(solved.Value) << row.Name;
    EXPECT_EQ(solved.Refused.Failed, Input::Quote) << row.Name;
    EXPECT_NE(solved.Refused.Reason.find(row.Reason), std::string::npos)
        << row.Name << ": " << solved.Refused.Reason;
  }
}

TEST(MarketPrice, RefusesYieldsThatGiveNoPrice) {
  // -200 % a year compounded twice a year is a discount factor of 1 / 0.
  const MarketBond several = Bond(1000, 5.25, 2, 1, D(2030y / 8 / 1), D(2025y / 1 / 1));
  // One coupon left, 31 of 184 days to go: simple interest gives no price at -200 × 184 / 31 %.
  const MarketBond lastPeriod = Bond(1000, 5.25, 2, 1, D(2025y / 2 / 1), D(2025y / 1 / 1));
  const long double lastLimit = -200.0L * 184 / 31;
  const std::pair<MarketBond, long double> refused[] = {
      {several, -200},
      {several, -1000},
      {several, std::numeric_limits<long double>::quiet_NaN()},
      {lastPeriod, lastLimit},
      {lastPeriod, lastLimit - 1}};
  // European 30/360 counts 182 days from the last of February to the 30th of August, 2 more than
  // the period: the last coupon is due at once (DSC 0, never -2), and every rate gives its price,
  // the coupon and par undiscounted: 100 + 2.5 dirty, 100 + 2.5 - 2.5 × 182 / 180 clean.
  const MarketBond pastTheEnd = Bond(100, 5, 2, 4, D(2031y / 8 / 31), D(2031y / 8 / 30));
  EXPECT_EQ(FindCouponDays(pastTheEnd).Value.value().DSC, 0);
  for (const long double yield : {-1000.0L, 0.0L, 50.0L, 18000.0L}) {
    const BondResults prices = MarketPrice(pastTheEnd, yield).Value.value();
    EXPECT_NEAR(static_cast<double>(prices.DirtyPrice), 102.5, 1e-12) << static_cast<double>(yield);
    EXPECT_NEAR(static_cast<double>(prices.CleanPrice), 102.5 - 2.5 * 182 / 180, 1e-12)
        << static_cast<double>(yield);
  }
  for (const auto& [bond, yield] : refused) {
    const Result<BondResults> prices = MarketPrice(bond, yield);
    EXPECT_FALSE(prices.Value) << bond << ", yield " << static_cast<double>(yield);
    EXPECT_EQ(prices.Refused.Failed, Input::Quote);
  }
  EXPECT_TRUE(MarketPrice(several, -199.99L).Value);
  EXPECT_TRUE(MarketPrice(lastPeriod, lastLimit + 1).Value);
}

}  // namespace

}  // namespace parvion
