// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "DateText.h"
#include "DaySerial.h"
#include "Pricing.h"

namespace parvion {
namespace {

// The worked bond: 1000 par, 5.25% paid twice a year, maturing 1 August 2030, valued on 1 January
// 2025 at a market rate of 4.68%.
PricingRequest WorkedBond(PricingMethod method) {
  // Any case that starts here must be valid until it is changed, so that a refusal comes from the
  // change alone. Nothing beyond the prices is asked for, and the redemption, issue date, odd
  // coupon dates and calls keep their defaults. Changing a date, the par or the rate here also
  // changes the figures and dates spelled out in the reasons expected below.
  return PricingRequest{
      .Bond = {.ParValue = 1000, .CouponRate = 5.25L, .Frequency = 2, .MaturityDate = Serial(2030, 8, 1)},
      .Given = {.Kind = QuoteKind::MarketRate, .Value = 4.68L},
      .Choice = {.Method = method, .Basis = DayBasis::ActualActual},
      .ValuationDate = Serial(2025, 1, 1)};
}

// Discount paper of 1000 par repaid at par, maturing on a date.
BondTerms Paper(double maturity) {
  // The coupon and frequency stay at their defaults. Assigning this over a request's whole bond
  // therefore also drops the worked bond's 5.25% and its two payments a year, which discount paper
  // may not have.
  return BondTerms{.ParValue = 1000, .MaturityDate = maturity, .Kind = Security::Discount};
}

// One refusal: the method that the worked bond starts from, one edit that spoils it, and the three
// fields that the refusal must then carry.
struct RefusalRow {
  const char* Name;
  PricingMethod Method;
  // Edits a fresh request in place. It can read the request too, so a row may set a date equal to
  // the valuation date without repeating it.
  std::function<void(PricingRequest&)> Change;
  Input Failed;
  std::string Reason;
  // True in the two rows where a bond's price lies beyond what rates can give, 1300 by the
  // estimate and -1 by the market's method. A rate that is itself out of range, such as -300,
  // leaves it false, and so does discount paper's price of 0.
  bool NoRateGives;
};
// GoogleTest finds this through the row's namespace, so it must stay beside the type. A failure
// then shows the case's name instead of the row's bytes.
void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.Name; }

// Holds no state: it only ties the row type to the tests and to the table instantiated below.
class RefusalTest : public testing::TestWithParam<RefusalRow> {};

// Each refusal in the words the window's red box and the tool both show, naming the input.
TEST_P(RefusalTest, NamesTheInputAndTheReason) {
  const RefusalRow& row = GetParam();
  // Built anew for each row, so one row's edit can't reach another.
  PricingRequest request = WorkedBond(row.Method);
  row.Change(request);
  const Result<Pricing> priced = PriceBond(request);
  // Stops here if a price came back, since the refusal's fields are worth comparing only when
  // there is no value.
  ASSERT_FALSE(priced.Value);
  EXPECT_EQ(priced.Refused.Failed, row.Failed);
  // Compared to the letter, numbers and dates included, so a change in wording or in how a figure
  // is formatted has to be made in the table as well.
  EXPECT_EQ(priced.Refused.Reason, row.Reason);
  EXPECT_EQ(priced.Refused.NoRateGives, row.NoRateGives);
}

// The last argument turns each row's name into the test's name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    testing::Values(
        RefusalRow{"risk_by_the_estimate", PricingMethod::Estimate,
                   [](PricingRequest& r) { r.Wanted.Risk = true; }, Input::Method,
                   "the estimate gives no duration or convexity", false},
        RefusalRow{"cash_flows_by_the_estimate", PricingMethod::Estimate,
                   [](PricingRequest& r) { r.Wanted.CashFlows = true; }, Input::Method,
                   "the estimate knows no coupon dates, so it gives no cash flows", false},
        RefusalRow{"coupon_dates_by_the_estimate", PricingMethod::Estimate,
                   [](PricingRequest& r) { r.Wanted.CouponDates = true; }, Input::Method,
                   "the estimate knows no coupon dates", false},
        RefusalRow{
            "odd_last_period_by_the_estimate", PricingMethod::Estimate,
            [](PricingRequest& r) { r.Bond.LastCoupon = Serial(2030, 2, 1); }, Input::LastCoupon,
            "the last coupon date 2/1/2030 sets an odd coupon period, which only the market's method prices",
            false},
        RefusalRow{
            "redemption_by_the_estimate", PricingMethod::Estimate,
            [](PricingRequest& r) { r.Bond.Redemption = 102.5L; }, Input::Redemption,
            "a redemption of 102.5 is not par: the estimate repays 100, only the market's method repays "
            "another amount",
            false},
        RefusalRow{
            "price_above_the_estimate_at_0", PricingMethod::Estimate,
            [](PricingRequest& r) {
              // Just above the highest price the estimate can give. At a rate of 0 nothing is
              // discounted, and the limit of 1288.75 equals the 1000 par plus eleven half-yearly
              // coupons of 26.25.
              r.Given = {QuoteKind::CleanPrice, 1300};
            },
            Input::Quote,
            "no market rate from 0 to 100 gives 1300: the clean price runs from 63.4540663968343 at 100 "
            "to 1288.75 at 0",
            true},
        RefusalRow{"coupon_at_frequency_0", PricingMethod::Market,
                   [](PricingRequest& r) { r.Bond.Frequency = 0; }, Input::Frequency,
                   "frequency 0 is a zero-coupon bond; a coupon needs 1, 2, 3, 4, 6 or 12", false},
        RefusalRow{"maturing_on_the_valuation_date", PricingMethod::Market,
                   [](PricingRequest& r) { r.Bond.MaturityDate = r.ValuationDate; }, Input::Maturity,
                   "the maturity date 1/1/2025 is not after the valuation date 1/1/2025", false},
        RefusalRow{"rate_that_gives_no_price", PricingMethod::Market,
                   [](PricingRequest& r) { r.Given.Value = -300; }, Input::Quote,
                   "a market rate of -300 gives no price: the rate must be above -200", false},
        RefusalRow{"dirty_price_below_0", PricingMethod::Market,
                   [](PricingRequest& r) {
                     r.Given = {QuoteKind::DirtyPrice, -1};
                   },
                   Input::Quote, "no market rate gives -1: the dirty price is above 0 at every rate", true},
        RefusalRow{"call_on_the_valuation_date", PricingMethod::Market,
                   [](PricingRequest& r) {
                     // The 2027 call is valid, so the refusal has to come from the second entry:
                     // every call needs checking, not just the first. The valuation date itself is
                     // already too early.
                     r.Bond.Calls = {{Serial(2027, 8, 1), 101}, {r.ValuationDate, 101}};
                   },
                   Input::Calls,
                   "the call date 1/1/2025 is not between the valuation date 1/1/2025 and the maturity date "
                   "8/1/2030",
                   false},
        RefusalRow{"call_on_maturity", PricingMethod::Market,
                   [](PricingRequest& r) {
                     // The other end is excluded as well: a call on the maturity date is refused
                     // though it is not past it.
                     r.Bond.Calls = {{r.Bond.MaturityDate, 101}};
                   },
                   Input::Calls,
                   "the call date 8/1/2030 is not between the valuation date 1/1/2025 and the maturity date "
                   "8/1/2030",
                   false},
        RefusalRow{"call_in_an_odd_first_period", PricingMethod::Market,
                   [](PricingRequest& r) {
                     // The first period runs eight months, from 1 December to 1 August, around the
                     // valuation date. The call on 1 March is after the valuation date and before
                     // maturity, so it passes that rule and fails only for falling before the
                     // first coupon.
                     r.Bond.IssueDate = Serial(2024, 12, 1);
                     r.Bond.FirstCoupon = Serial(2025, 8, 1);
                     r.Bond.Calls = {{Serial(2025, 3, 1), 101}};
                   },
                   Input::Calls, "the call date 3/1/2025 is not after the first coupon date 8/1/2025", false},
        RefusalRow{"call_price_0", PricingMethod::Market,
                   [](PricingRequest& r) {
                     // The date is a valid one, which leaves the price as the only reason to
                     // refuse.
                     r.Bond.Calls = {{Serial(2027, 8, 1), 0}};
                   },
                   Input::Calls, "a call price of 0 on 8/1/2027 repays nothing: it must be above 0", false},
        RefusalRow{
            "calls_by_the_estimate", PricingMethod::Estimate,
            [](PricingRequest& r) {
              // The same date at a price of 101 is a sound call, so what is refused here is the
              // method.
              r.Bond.Calls = {{Serial(2027, 8, 1), 101}};
            },
            Input::Calls,
            "a call repays the bond early between its coupon dates too, which only the market's method "
            "prices",
            false},
        RefusalRow{"discount_rate_for_a_bond", PricingMethod::Market,
                   [](PricingRequest& r) { r.Given.Kind = QuoteKind::DiscountRate; }, Input::Quote,
                   "a bond is priced from a market rate or a price; a discount rate prices discount paper",
                   false},
        RefusalRow{"discount_paper_on_its_maturity", PricingMethod::Estimate,
                   [](PricingRequest& r) {
                     // The quote has to be replaced along with the bond: the worked bond's market
                     // rate is itself refused for discount paper.
                     r.Bond = Paper(r.ValuationDate);
                     r.Given = {QuoteKind::DiscountRate, 5};
                   },
                   Input::Maturity, "the maturity date 1/1/2025 is not after the valuation date 1/1/2025",
                   false},
        RefusalRow{"discount_that_gives_no_price", PricingMethod::Estimate,
                   [](PricingRequest& r) {
                     // Two years are left, so a discount of 60 would take off 120% of the
                     // redemption. The limit in the reason is 100 / 2 = 50, and it is excluded, as
                     // it would give a price of exactly 0.
                     r.Bond = Paper(Serial(2027, 1, 1));
                     r.Given = {QuoteKind::DiscountRate, 60};
                   },
                   Input::Quote, "a discount of 60 gives no price above 0: it must be below 50", false},
        RefusalRow{"discount_paper_at_no_price", PricingMethod::Estimate,
                   [](PricingRequest& r) {
                     // Zero is the boundary and is refused with the prices below it.
                     r.Bond = Paper(Serial(2027, 1, 1));
                     r.Given = {QuoteKind::CleanPrice, 0};
                   },
                   Input::Quote, "a clean price of 0 gives no discount: the price must be above 0", false},
        RefusalRow{"discount_paper_at_a_market_rate", PricingMethod::Estimate,
                   [](PricingRequest& r) { r.Bond = Paper(Serial(2027, 1, 1)); }, Input::Quote,
                   "discount paper is priced from its discount rate or its clean price, not a market rate",
                   false},
        RefusalRow{"discount_paper_at_a_dirty_price", PricingMethod::Estimate,
                   [](PricingRequest& r) {
                     // 990 would be a plausible clean price; it is the kind of quote that is
                     // refused, not the amount.
                     r.Bond = Paper(Serial(2027, 1, 1));
                     r.Given = {QuoteKind::DirtyPrice, 990};
                   },
                   Input::Quote, "discount paper accrues no interest: give its clean price", false},
        RefusalRow{"a_coupon_for_discount_paper", PricingMethod::Estimate,
                   [](PricingRequest& r) {
                     // The coupon must be set after the bond is replaced, or the assignment would
                     // wipe it. The market rate left in the quote is wrong for discount paper too,
                     // so this row also holds that the coupon is refused before the quote.
                     r.Bond = Paper(Serial(2027, 1, 1));
                     r.Bond.CouponRate = 5;
                   },
                   Input::Coupon,
                   "discount paper has no coupon, which a bond and interest paid at maturity have", false},
        RefusalRow{
            "risk_of_discount_paper", PricingMethod::Market,
            [](PricingRequest& r) {
              // Security and quote agree here, so the request for risk figures is all that is left
              // to refuse.
              r.Bond = Paper(Serial(2027, 1, 1));
              r.Given = {QuoteKind::DiscountRate, 5};
              r.Wanted.Risk = true;
            },
            Input::Security,
            "discount paper has no coupon periods, so no duration, convexity, coupon dates, cash flows or "
            "calls: they are a bond's",
            false},
        RefusalRow{"no_days_between_on_30_360", PricingMethod::Estimate,
                   [](PricingRequest& r) {
                     // The calendar has one day between these dates, so maturity does come after
                     // valuation. US 30/360 turns the 31st into a 30th when the start is a 30th,
                     // and 30 - 30 leaves no days to discount over.
                     r.Bond = Paper(Serial(2025, 1, 31));
                     r.ValuationDate = Serial(2025, 1, 30);
                     r.Choice.Basis = DayBasis::UsThirty360;
                     r.Given = {QuoteKind::DiscountRate, 5};
                   },
                   Input::Maturity, "US 30/360 counts no days from 1/30/2025 to 1/31/2025", false},
        RefusalRow{"a_frequency_for_interest_at_maturity", PricingMethod::Estimate,
                   [](PricingRequest& r) {
                     // The worked bond's frequency of 2 is left in place as the fault. The issue
                     // date is supplied so that its absence can't be the reason.
                     r.Bond.Kind = Security::AtMaturity;
                     r.Bond.IssueDate = Serial(2024, 1, 1);
                   },
                   Input::Frequency, "interest paid at maturity has no coupon frequency, which a bond has",
                   false},
        RefusalRow{"interest_at_maturity_without_an_issue_date", PricingMethod::Estimate,
                   [](PricingRequest& r) {
                     // Setting the frequency to 0 clears the refusal of the row above, so that the
                     // missing issue date is what remains.
                     r.Bond.Kind = Security::AtMaturity;
                     r.Bond.Frequency = 0;
                   },
                   Input::Issue, "interest paid at maturity accrues from an issue date: give one", false},
        RefusalRow{"interest_at_maturity_issued_on_the_valuation_date", PricingMethod::Estimate,
                   [](PricingRequest& r) {
                     // The issue date must be strictly earlier: on the valuation date itself it is
                     // refused.
                     r.Bond.Kind = Security::AtMaturity;
                     r.Bond.Frequency = 0;
                     r.Bond.IssueDate = r.ValuationDate;
                   },
                   Input::Issue, "the issue date 1/1/2025 is not before the valuation date 1/1/2025", false}),
    [](const auto& row) { return std::string(row.param.Name); });

// For a price given, the rate found is the one that gave it, and the price stands beside the
// accrued interest priced at any rate: by the estimate (22.0637) and the market's method (21.83).
TEST(PriceBond, GivesThePricesBesideAPriceGiven) {
  for (const PricingMethod method : {PricingMethod::Estimate, PricingMethod::Market}) {
    // The reference prices at 4.68, which are fed back below as the given quote.
    const BondResults atTheRate = PriceBond(WorkedBond(method)).Value.value().Prices;
    for (const QuoteKind kind : {QuoteKind::CleanPrice, QuoteKind::DirtyPrice}) {
      PricingRequest request = WorkedBond(method);
      // Each price goes back in as the kind it was read from. Mixing the two would shift the rate
      // found, since they differ by the accrued interest.
      request.Given = {kind, kind == QuoteKind::CleanPrice ? atTheRate.CleanPrice : atTheRate.DirtyPrice};
      const Pricing solved = PriceBond(request).Value.value();
      // The rate is recovered from a price, so it is compared within a tolerance.
      EXPECT_NEAR(static_cast<double>(solved.MarketRate), 4.68, 1e-9);
      // Exact, because the rate plays no part in accrued interest: by the market's method it is
      // 26.25 * 153 / 184 = 21.83 whatever the quote.
      EXPECT_EQ(solved.Prices.AccruedInterest, atTheRate.AccruedInterest);
      // The price given must come back unchanged to the last bit, not recomputed from the rate
      // found.
      EXPECT_EQ(kind == QuoteKind::CleanPrice ? solved.Prices.CleanPrice : solved.Prices.DirtyPrice,
                request.Given.Value);
      // The price that was not given must differ from the given one by the accrued interest, with
      // room only for rounding.
      EXPECT_NEAR(static_cast<double>(solved.Prices.DirtyPrice - solved.Prices.CleanPrice),
                  static_cast<double>(atTheRate.AccruedInterest), 1e-12);
    }
  }
}

// A complete request and the coupon period it must report.
struct CouponPeriodRow {
  const char* Name;
  PricingRequest Request;
  CouponDays Expected;
};
void PrintTo(const CouponPeriodRow& row, std::ostream* out) { *out << row.Name; }

// The basis is passed by number, 0 for US 30/360 and 1 for actual/actual in the rows below. Dates
// left out mean a regular schedule counted from maturity.
PricingRequest MarketBond(int frequency, int basis, double maturity, double valued,
                          std::optional<double> issue = {}, std::optional<double> firstCoupon = {},
                          std::optional<double> lastCoupon = {}) {
  // At frequency 0 the coupon must be 0 as well, or the bond would be refused before any period is
  // found. The coupon dates have to be asked for, since the test reads its results from them.
  return PricingRequest{.Bond = {.ParValue = 100,
                                 .CouponRate = frequency == 0 ? 0.0L : 5.0L,
                                 .Frequency = frequency,
                                 .MaturityDate = maturity,
                                 .IssueDate = issue,
                                 .FirstCoupon = firstCoupon,
                                 .LastCoupon = lastCoupon},
                        .Given = {.Kind = QuoteKind::MarketRate, .Value = 5},
                        .Choice = {.Method = PricingMethod::Market, .Basis = DayBasisNumbered(basis).value()},
                        .ValuationDate = valued,
                        .Wanted = {.CouponDates = true}};
}

// The day counts go in the order accrued, to the next coupon, in the whole period. In each row of
// the table the first two add up to the third, as in 27 + 110 = 137, a quick check when adding
// one.
CouponDays Period(double previous, double next, int left, long double accrued, long double toNext,
                  long double inPeriod) {
  return CouponDays{.PreviousCoupon = previous,
                    .NextCoupon = next,
                    .CouponsLeft = left,
                    .A = accrued,
                    .DSC = toNext,
                    .E = inPeriod};
}

class CouponPeriodTest : public testing::TestWithParam<CouponPeriodRow> {};

// The coupon period the valuation date falls in is the one the payments are counted in: in an odd
// first or last period the odd period itself, its days counted from date to date in the basis.
TEST_P(CouponPeriodTest, IsThePeriodThePaymentsAreCountedIn) {
  const CouponPeriodRow& row = GetParam();
  const Result<Pricing> priced = PriceBond(row.Request);
  ASSERT_TRUE(priced.Value) << priced.Refused.Reason;
  // The coupon dates are optional in a pricing, so this guards the dereference below.
  ASSERT_TRUE(priced.Value->Coupons);
  const CouponDays& days = *priced.Value->Coupons;
  // Compared as text, so that a failure shows two readable dates instead of two serial numbers.
  EXPECT_EQ(FormatFullDate(days.PreviousCoupon), FormatFullDate(row.Expected.PreviousCoupon));
  EXPECT_EQ(FormatFullDate(days.NextCoupon), FormatFullDate(row.Expected.NextCoupon));
  // Counts the payment dates after valuation, maturity included. From 15 May 2025 to 15 November
  // 2030 there are 12, and the maturity on 20 January 2031 makes 13.
  EXPECT_EQ(days.CouponsLeft, row.Expected.CouponsLeft);
  // Day counts are whole numbers, so exact equality holds. From 15 October to 11 November is 27
  // days by the calendar but 26 on 30/360.
  EXPECT_EQ(days.A, row.Expected.A);
  // In an odd period this is that period's own length, not a regular half year's: 15 October 2007
  // to 15 June 2008 is eight months of 30 days, 240 and not 180.
  EXPECT_EQ(days.E, row.Expected.E);
  EXPECT_EQ(days.DSC, row.Expected.DSC);
}

// Counted by hand from the calendar and the day-count rules; the first two are the odd-period
// functions' published bonds.
INSTANTIATE_TEST_SUITE_P(
    Table, CouponPeriodTest,
    testing::Values(CouponPeriodRow{"odd_first_period_actual",
                                    MarketBond(2, 1, Serial(2021, 3, 1), Serial(2008, 11, 11),
                                               Serial(2008, 10, 15), Serial(2009, 3, 1)),
                                    Period(Serial(2008, 10, 15), Serial(2009, 3, 1), 25, 27, 110, 137)},
                    CouponPeriodRow{"odd_first_period_30_360",
                                    MarketBond(2, 0, Serial(2021, 3, 1), Serial(2008, 11, 11),
                                               Serial(2008, 10, 15), Serial(2009, 3, 1)),
                                    Period(Serial(2008, 10, 15), Serial(2009, 3, 1), 25, 26, 110, 136)},
                    CouponPeriodRow{"in_an_odd_last_period",
                                    MarketBond(2, 0, Serial(2008, 6, 15), Serial(2008, 2, 7), {}, {},
                                               Serial(2007, 10, 15)),
                                    Period(Serial(2007, 10, 15), Serial(2008, 6, 15), 1, 112, 128, 240)},
                    CouponPeriodRow{"before_an_odd_last_period_the_maturity_counts",
                                    MarketBond(2, 1, Serial(2031, 1, 20), Serial(2025, 3, 10), {}, {},
                                               Serial(2030, 11, 15)),
                                    Period(Serial(2024, 11, 15), Serial(2025, 5, 15), 13, 115, 66, 181)},
                    CouponPeriodRow{"after_an_odd_first_period_month_ends",
                                    MarketBond(2, 1, Serial(2035, 9, 30), Serial(2027, 1, 5),
                                               Serial(2025, 2, 14), Serial(2026, 3, 31)),
                                    Period(Serial(2026, 9, 30), Serial(2027, 3, 31), 18, 97, 85, 182)},
                    CouponPeriodRow{"zero_coupon_half_years",
                                    MarketBond(0, 1, Serial(2030, 8, 1), Serial(2025, 1, 1)),
                                    Period(Serial(2024, 8, 1), Serial(2025, 2, 1), 12, 153, 31, 184)}),
    [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace parvion
