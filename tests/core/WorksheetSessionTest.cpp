// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "DaySerial.h"
#include "FixedClock.h"
#include "NumberText.h"
#include "Pricing.h"
#include "TemporaryFolder.h"
#include "WorksheetFigures.h"
#include "WorksheetMemoryView.h"
#include "WorksheetSession.h"

namespace parvion {
namespace {

using Box = WorksheetBox;

// The calculator's worked bond under the market's method: 1000 par, 5.25% paid twice a year, maturing
// 1 August 2030, at 4.68%, on actual/actual; the fixed clock's today is 1 January 2025.
SessionValues WorkedBond() {
  // Only the maturity and the pricing choice are set; the par of 1000, the 5.25% coupon, the two
  // payments a year and the 4.68% rate are what SessionValues starts with.
  SessionValues values;
  values.MaturityDate = Serial(2030, 8, 1);
  values.Pricing = {PricingMethod::Market, DayBasis::ActualActual};
  return values;
}

// A second today, two months after the fixture's clock, so that a reopened session shows whether
// its settlement date was stored or taken afresh.
class SecondOfMarch final : public Clock {
 public:
  double Today() const override { return Serial(2025, 3, 2); }
  int CurrentYear() const override { return 2025; }
};

// Results are shown with thousands separators, as in 1,027.69, which a number typed in a box may
// not have, so the commas go before parsing. The outcome of the parse is not looked at: pass only
// text known to be a number.
long double Number(const std::string& text) {
  std::string plain = text;
  std::erase(plain, ',');
  return ParseReal(plain).Value;
}

// The market's method by the pricing core, for the worked bond as the worksheet boxes hold it.
PricingRequest Request(const WorksheetMemoryView& view, long double par, QuoteKind kind, long double given) {
  // Par and quote come from the caller, the rest from the boxes. The issue, first coupon, last
  // coupon and redemption boxes are not passed on, so a test that types in one of those cannot
  // compare its figures with this request. Maturity and settlement must hold readable dates, as
  // both are dereferenced unchecked.
  return PricingRequest{.Bond = {.ParValue = par,
                                 .CouponRate = Number(view.BoxText(Box::Coupon)),
                                 .Frequency = static_cast<int>(Number(view.BoxText(Box::Frequency))),
                                 .MaturityDate = *ReadDate(view.BoxText(Box::Maturity), 2025)},
                        .Given = {.Kind = kind, .Value = given},
                        .Choice = {.Method = PricingMethod::Market, .Basis = view.basis},
                        .ValuationDate = *ReadDate(view.BoxText(Box::Settlement), 2025),
                        .Wanted = {.Risk = true, .CashFlows = true}};
}

class WorksheetSessionTest : public testing::Test {
 protected:
  // The stored file is read here and not when the fixture is built, so a test can write the file
  // first and then open.
  void Open(const SessionValues& calculator = WorkedBond()) { session.Open(calculator); }
  void Type(Box box, const std::string& text) {
    // The session is told only which box changed and reads the text from the view, so the text
    // must be in place before the call.
    view.texts[WorksheetMemoryView::Index(box)] = text;
    session.BoxChanged(box);
  }

  // Members are built in this order: the file's path needs the folder, and the session needs the
  // view, the file and the clock. Moving the session up would hand it objects not yet built.
  TemporaryFolder folder;
  SettingsLocation file{(folder / "parvion.worksheet").string(), {}, {}};
  FixedClock clock;
  WorksheetMemoryView view;
  WorksheetSession session{view, file, clock};
};

// With no worksheet stored, the calculator's bond, settled today: the figures parvion-price's manual
// gives for it (--method market --risk --as-of 1/1/25).
TEST_F(WorksheetSessionTest, OpensWithTheCalculatorsBondWhereNoneIsStored) {
  Open();
  // The two price texts are compared with themselves, so this checks the other ten boxes; the
  // clean price has its own check further down.
  EXPECT_EQ(view.texts, (std::array<std::string, WorksheetBoxCount>{
                            "1000", "5.25", "2", "1/1/2025", "8/1/2030", "100", "", "", "", "4.68",
                            view.BoxText(Box::CleanPrice), view.BoxText(Box::DirtyPrice)}));
  EXPECT_EQ(view.quote, Box::Yield);
  EXPECT_EQ(view.Result(WorksheetResult::CleanDollars), "1,027.69");
  EXPECT_EQ(view.Result(WorksheetResult::AccruedDollars), "21.83");
  // Each figure is rounded on its own: the accrued interest is 26.25 x 153 / 184 = 21.8274, and
  // the rounded clean price and accrued interest add up to 1,049.52, a cent more than the dirty
  // price shown.
  EXPECT_EQ(view.Result(WorksheetResult::DirtyDollars), "1,049.51");
  EXPECT_EQ(view.Result(WorksheetResult::Duration), "4.821621");
  // The duration over one period's growth: 4.821621 / (1 + 0.0468 / 2) = 4.711374.
  EXPECT_EQ(view.Result(WorksheetResult::ModifiedDuration), "4.711374");
  EXPECT_EQ(view.Result(WorksheetResult::Convexity), "26.794510");
  // Actual/actual: 1 January 2025 falls 153 days into the 184 of 1 August 2024 to 1 February 2025.
  EXPECT_EQ(view.Result(WorksheetResult::PreviousCoupon), "8/1/2024");
  EXPECT_EQ(view.Result(WorksheetResult::NextCoupon), "2/1/2025");
  EXPECT_EQ(view.Result(WorksheetResult::CouponsLeft), "12");
  EXPECT_EQ(view.Result(WorksheetResult::DaysAccrued), "153");
  EXPECT_EQ(view.Result(WorksheetResult::DaysInPeriod), "184");
  // The rest of the coupon period: 184 - 153.
  EXPECT_EQ(view.Result(WorksheetResult::DaysToNext), "31");
  // The box holds the price per 100 of par with more digits than the dollar result, so only its
  // start is compared: 1,027.69 on 1000 is 102.769.
  EXPECT_EQ(view.BoxText(Box::CleanPrice).substr(0, 6), "102.76");
  EXPECT_EQ(view.kept, "");
  EXPECT_EQ(view.faults, (std::array<std::string, WorksheetBoxCount>{}));
}

// A price typed gives the yield, and that yield typed gives the price back.
TEST_F(WorksheetSessionTest, PriceGivesTheYieldAndTheYieldThePrice) {
  Open();
  for (const Box quote : {Box::CleanPrice, Box::DirtyPrice}) {
    Type(quote, "98.125");
    EXPECT_EQ(view.quote, quote);
    const std::string yield = view.BoxText(Box::Yield);
    // The text is the one already in the box; typing it makes the yield the quote, so the price
    // box is worked out again from the rounded yield.
    Type(Box::Yield, yield);
    EXPECT_EQ(view.quote, Box::Yield);
    // To the tenth of a cent per 100: the yield shown to 6 decimals moves the price by less.
    EXPECT_NEAR(Number(view.BoxText(quote)), 98.125L, 0.001L) << yield;
  }
}

// The box typed in and the box marked are kept apart because they can differ: a settlement moved
// onto the maturity date is marked on the maturity box.
struct FaultRow {
  const char* name;
  Box typed;
  std::string text;
  Box marked;
  std::string reason;
};
void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

// Built on the session fixture, so the table's tests share its Open and Type.
class WorksheetFaultTest : public WorksheetSessionTest, public testing::WithParamInterface<FaultRow> {};

// The box that gives no bond, or that the market's method refuses, is marked with the reason; the
// figures stay those of the last bond that priced, and say so; set right, the box is clear again.
TEST_P(WorksheetFaultTest, MarksTheBoxAndKeepsTheFigures) {
  const FaultRow& row = GetParam();
  Open();
  // A copy, to be compared after the view has been through the faulty entry.
  const WorksheetFigures before = view.figures;
  const std::string typedBefore = view.BoxText(row.typed);
  const int shown = view.figuresShown;
  Type(row.typed, row.text);
  // Comparing the whole array, blank but for one box, also proves that no other box is marked.
  std::array<std::string, WorksheetBoxCount> faults{};
  faults[WorksheetMemoryView::Index(row.marked)] = row.reason;
  EXPECT_EQ(view.faults, faults);
  EXPECT_EQ(view.figuresShown, shown);
  EXPECT_EQ(view.figures.Results, before.Results);
  EXPECT_EQ(view.kept, "The figures are of the last bond that priced. " +
                           std::string(RowOf(row.marked).Caption) + ": " + row.reason);
  // Typing the old text back is all that is done to recover; nothing is reopened.
  Type(row.typed, typedBefore);
  EXPECT_EQ(view.faults, (std::array<std::string, WorksheetBoxCount>{}));
  EXPECT_EQ(view.kept, "");
}

// Each row starts from the worked bond and changes one box, so the other boxes matter to the
// reason: frequency 0 is refused because the 5.25% coupon is still there, and the first coupon
// date because the issue box is blank.
INSTANTIATE_TEST_SUITE_P(
    Table, WorksheetFaultTest,
    testing::Values(
        FaultRow{"par_not_a_number", Box::Par, "1,000", Box::Par, "'1,000' is not a number"},
        FaultRow{"par_negative", Box::Par, "-5", Box::Par, "'-5' is negative"},
        FaultRow{"coupon_above_100", Box::Coupon, "101", Box::Coupon, "'101' is outside 0 to 100"},
        FaultRow{"frequency_not_whole", Box::Frequency, "2.5", Box::Frequency, "'2.5' is not a whole number"},
        FaultRow{
            "frequency_the_method_cannot_count", Box::Frequency, "5", Box::Frequency,
            "5 coupons a year do not fall a whole number of months apart: the market's method takes 1, 2, "
            "3, 4, 6 or 12, or 0 for a zero-coupon bond"},
        FaultRow{"coupon_at_frequency_0", Box::Frequency, "0", Box::Frequency,
                 "frequency 0 is a zero-coupon bond; a coupon needs 1, 2, 3, 4, 6 or 12"},
        FaultRow{"settlement_not_a_date", Box::Settlement, "2/30/2025", Box::Settlement,
                 "'2/30/2025' is not a valid date"},
        FaultRow{"settlement_on_maturity", Box::Settlement, "8/1/2030", Box::Maturity,
                 "the maturity date 8/1/2030 is not after the valuation date 8/1/2030"},
        FaultRow{"maturity_empty", Box::Maturity, "", Box::Maturity, "no value given"},
        FaultRow{"first_coupon_without_issue", Box::FirstCoupon, "8/1/2025", Box::FirstCoupon,
                 "a first coupon date needs an issue date"},
        FaultRow{"redemption_0", Box::Redemption, "0", Box::Redemption,
                 "a redemption of 0 repays nothing: it must be above 0"},
        FaultRow{"yield_not_a_number", Box::Yield, "4.68%", Box::Yield, "'4.68%' is not a number"}),
    [](const testing::TestParamInfo<FaultRow>& row) { return row.param.name; });

TEST_F(WorksheetSessionTest, PriceNoYieldGivesIsMarkedOnItsBox) {
  Open();
  Type(Box::CleanPrice, "-5");
  // The limit is the accrued interest per 100 with its sign turned: 2.625 x 153 / 184 = 2.18274.
  // As the yield grows the dirty price nears 0, so the clean price nears minus the accrued
  // interest and never gets down to -5.
  EXPECT_EQ(view.faults[WorksheetMemoryView::Index(Box::CleanPrice)],
            "no market rate gives -5: the clean price is above -2.18274456521739 at every rate");
}

TEST_F(WorksheetSessionTest, EveryBoxThatCannotBeReadIsMarked) {
  Open();
  Type(Box::Par, "x");
  Type(Box::LastCoupon, "y");
  EXPECT_EQ(view.faults[WorksheetMemoryView::Index(Box::Par)], "'x' is not a number");
  EXPECT_EQ(view.faults[WorksheetMemoryView::Index(Box::LastCoupon)], "'y' is not a valid date");
  // With two boxes at fault the message names the par value, though the last coupon was typed
  // later.
  EXPECT_EQ(view.kept.rfind("The figures are of the last bond that priced. Par Value ($): ", 0), 0U)
      << view.kept;
}

// The table's payments are the pricing core's for the bond at its par, and add up to the dirty price.
TEST_F(WorksheetSessionTest, CashFlowsAreTheCoresAndSumToTheDirtyPrice) {
  Open();
  Type(Box::Par, "2500");
  const CashFlowTable& table = view.figures.CashFlows;
  const Result<Pricing> core = PriceBond(Request(view, 2500, QuoteKind::MarketRate, 4.68L));
  // Stops the test here, as the value is dereferenced in the lines below.
  ASSERT_TRUE(core.Value);
  ASSERT_EQ(table.Flows.size(), core.Value->CashFlows.size());
  ASSERT_EQ(table.Flows.size(), 12U);  // 1 February 2025 to 1 August 2030
  long double sum = 0;
  for (std::size_t i = 0; i < table.Flows.size(); ++i) {
    EXPECT_EQ(table.Flows[i].Date, core.Value->CashFlows[i].Date);
    EXPECT_NEAR(table.Flows[i].Coupon, core.Value->CashFlows[i].Coupon, 1e-12L);
    EXPECT_NEAR(table.Flows[i].Redemption, core.Value->CashFlows[i].Redemption, 1e-12L);
    sum += table.Flows[i].PresentValue;
  }
  EXPECT_NEAR(sum, core.Value->Prices.DirtyPrice, 1e-9L);
  EXPECT_EQ(CashFlowCell(table, 0, CashFlowColumn::Date), "2/1/2025");
  EXPECT_EQ(CashFlowCell(table, 0, CashFlowColumn::Days), "31");
  EXPECT_EQ(CashFlowCell(table, 0, CashFlowColumn::Amount), "65.62");  // 2500 × 5.25% / 2 = 65.625, to even
  // The last payment carries the par as well: 2500 + 65.625 = 2565.625, again a half that goes to
  // even.
  EXPECT_EQ(CashFlowCell(table, 11, CashFlowColumn::Amount), "2,565.62");
  // Row 12 is one past the last of the twelve payments, and holds the totals.
  EXPECT_EQ(CashFlowCell(table, 12, CashFlowColumn::Date), "Total");
  EXPECT_EQ(CashFlowCell(table, 12, CashFlowColumn::PresentValue),
            view.Result(WorksheetResult::DirtyDollars));
  EXPECT_EQ(CashFlowCell(table, 12, CashFlowColumn::Discount), "");
}

TEST_F(WorksheetSessionTest, TabSeparatedTextHasPlainNumbersAndIsoDates) {
  Open();
  Type(Box::Par, "2500");
  const std::string text = TabSeparated(view.figures.CashFlows);
  const std::string total = view.Result(WorksheetResult::DirtyDollars);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Date\tDays\tAmount ($)\tDiscount Factor\tPresent Value ($)");
  // The expected text already has the leading "0.", so the first two characters of the cell are
  // dropped.
  EXPECT_NE(text.find("\n2025-02-01\t31\t65.62\t0." +
                      CashFlowCell(view.figures.CashFlows, 0, CashFlowColumn::Discount).substr(2)),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n2030-08-01\t2038\t2565.62\t"), std::string::npos) << text;
  // The total is summed before rounding: 12 x 65.625 + 2500 = 3287.50, where the rounded coupons
  // would give 3287.44. Erasing the character at index 1 takes out the thousands comma, which
  // works while the dirty price has four digits before the point.
  EXPECT_TRUE(text.ends_with("\nTotal\t\t3287.50\t\t" + std::string(total).erase(1, 1) + "\n")) << text;
}

// Each point of the chart is the core's price at its yield, 5 basis points apart over 300 either side;
// the tangent's slope is the modified duration's.
TEST_F(WorksheetSessionTest, ChartIsThePriceAtEachYieldAndTheTangentTheDurations) {
  Open();
  for (const Box quote : {Box::Yield, Box::CleanPrice}) {
    if (quote == Box::CleanPrice) Type(quote, "101.5");
    const PriceYieldCurve& curve = view.figures.Chart;
    // The par passed is 100 although the box holds 1000, because the chart is drawn per 100.
    const Result<Pricing> here =
        PriceBond(quote == Box::Yield ? Request(view, 100, QuoteKind::MarketRate, 4.68L)
                                      : Request(view, 100, QuoteKind::CleanPrice, 101.5L));
    ASSERT_TRUE(here.Value);
    // Taken from the core rather than from the yield box, whose text is rounded to 6 decimals.
    const long double yield = here.Value->MarketRate;
    // 600 basis points in steps of 5 make 120 intervals, so 121 points with both ends.
    ASSERT_EQ(curve.Points.size(), 121U);
    EXPECT_NEAR(curve.Points.front().Yield, yield - 3, 1e-6);
    EXPECT_NEAR(curve.Points.back().Yield, yield + 3, 1e-6);
    EXPECT_EQ(curve.Kind, quote == Box::CleanPrice ? PriceKind::Clean : PriceKind::Dirty);
    for (const CurvePoint& point : curve.Points) {
      const Result<Pricing> at = PriceBond(Request(view, 100, QuoteKind::MarketRate, point.Yield));
      ASSERT_TRUE(at.Value);
      const long double price =
          curve.Kind == PriceKind::Clean ? at.Value->Prices.CleanPrice : at.Value->Prices.DirtyPrice;
      EXPECT_NEAR(point.Price, price, 1e-12 * price) << point.Yield;
    }
    // The dirty price serves for the clean curve too: accrued interest does not move with the
    // yield, so both curves have the same slope. Dividing by 100 gives it per percentage point, at
    // 4.68% about -4.711374 x 104.951 / 100 = -4.94.
    EXPECT_NEAR(curve.Slope, -here.Value->Risk->ModifiedDuration * here.Value->Prices.DirtyPrice / 100, 1e-9);
  }
  EXPECT_EQ(view.figures.Chart.Description.rfind("clean price per 100 against the yield: ", 0), 0U)
      << view.figures.Chart.Description;
}

// DV01 is the dirty price's change, for the par, as the yield moves by one basis point about it.
TEST_F(WorksheetSessionTest, Dv01IsTheDirtyPricesChangeForOneBasisPoint) {
  Open();
  Type(Box::Par, "1000000");
  const auto dirtyAt = [this](long double yield) {
    return PriceBond(Request(view, 1000000, QuoteKind::MarketRate, yield)).Value->Prices.DirtyPrice;
  };
  // Half a basis point either side makes one in all, and taking the lower yield first gives a
  // positive change, since the price falls as the yield rises.
  const long double change = dirtyAt(4.68L - 0.005L) - dirtyAt(4.68L + 0.005L);
  EXPECT_NEAR(Number(view.Result(WorksheetResult::Dv01)), change, 0.0001L);
}

// What was typed is there when the worksheet next opens, whatever the calculator's bond is then.
TEST_F(WorksheetSessionTest, StoredWorksheetOpensAsItWasLeft) {
  Open();
  Type(Box::Settlement, "3/15/2025");
  Type(Box::LastCoupon, "2/1/2030");
  Type(Box::Redemption, "101");
  Type(Box::CleanPrice, "99.5");
  session.BasisChosen(DayBasis::UsThirty360);
  // Taken after the last change, so it also holds the yield and the dirty price worked out from
  // the typed clean price.
  const auto typed = view.texts;
  session.Save();

  WorksheetMemoryView next;
  // The first session is still alive, so what this one reads must have been written by Save.
  WorksheetSession reopened(next, file, clock);
  SessionValues other = WorkedBond();
  // A par unlike the stored one, so that opening with the calculator's bond by mistake would show
  // in the texts.
  other.ParValue = 50;
  reopened.Open(other);
  EXPECT_TRUE(next.errors.empty());
  EXPECT_EQ(next.texts, typed);
  EXPECT_EQ(next.quote, Box::CleanPrice);
  EXPECT_EQ(next.basis, DayBasis::UsThirty360);
  EXPECT_EQ(next.figures.Results, view.figures.Results);
}

// A settlement left at today's date is today's on the day the worksheet next opens.
TEST_F(WorksheetSessionTest, SettlementLeftAtTodayIsTheNextDaysToday) {
  Open();
  session.Save();
  const SecondOfMarch later;
  WorksheetMemoryView next;
  WorksheetSession reopened(next, file, later);
  reopened.Open(WorkedBond());
  EXPECT_EQ(next.BoxText(Box::Settlement), "3/2/2025");
}

TEST_F(WorksheetSessionTest, DamagedFileIsReportedAndItsGoodLinesUsed) {
  // The stream is a temporary, closed at the end of this statement, so the text is on file before
  // the session reads it. The second line has no equals sign.
  std::ofstream(file.Path) << "par=500\nmaturity 8/1/2031\nquote=dirty\ndirty=101\n";
  Open();
  ASSERT_EQ(view.errors.size(), 1U);
  EXPECT_NE(view.errors[0].find(file.Path + ": line 2 cannot be read"), std::string::npos) << view.errors[0];
  EXPECT_EQ(view.BoxText(Box::Par), "500");
  EXPECT_EQ(view.BoxText(Box::Maturity), "8/1/2030");  // the calculator's
  EXPECT_EQ(view.quote, Box::DirtyPrice);
  // The stored par and the stored quote together: 500 x 101 / 100.
  EXPECT_EQ(view.Result(WorksheetResult::DirtyDollars), "505.00");
}

TEST_F(WorksheetSessionTest, CalculatorsBondReplacesTheWorksheets) {
  Open();
  // The issue date goes in first, because a first coupon date without one is refused.
  Type(Box::Issue, "1/15/2025");
  Type(Box::FirstCoupon, "8/1/2025");
  Type(Box::DirtyPrice, "100");
  SessionValues calculator = WorkedBond();
  calculator.MarketRate = 5;
  session.TakeBond(calculator);
  // The calculator's bond has no issue or first coupon date, so those typed for the former bond
  // must not stay behind.
  EXPECT_EQ(view.BoxText(Box::Issue), "");
  EXPECT_EQ(view.BoxText(Box::FirstCoupon), "");
  EXPECT_EQ(view.quote, Box::Yield);
  EXPECT_EQ(view.BoxText(Box::Yield), "5");
  EXPECT_EQ(view.faults, (std::array<std::string, WorksheetBoxCount>{}));
}

}  // namespace
}  // namespace parvion
