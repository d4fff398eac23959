// SPDX-License-Identifier: MIT
#include "WorksheetFigures.h"

#include <cmath>
#include <utility>

#include "DateText.h"
#include "FixedText.h"
#include "NumberText.h"

namespace parvion {

namespace {

// Turns a bond priced per 100 of par into the texts, the payment table and the price-yield curve
// that the worksheet shows. FiguresOf scales prices and payments to the par's dollars, formats
// them, and has CurveOf price the same bond again at a ladder of yields through PriceBond. The
// table functions work later from the scaled CashFlowTable: TabSeparated walks its rows and takes
// most of its text from CashFlowCell, so the pasted table and the shown one agree. Nothing is kept
// between calls.
constexpr int PriceDigits = 6;            // per 100, as rates and risk figures are printed
constexpr int StepsEachSide = 60;         // of the bond's yield: 300 basis points
constexpr long double CurveStep = 0.05L;  // percentage points: 5 basis points

std::string Dollars(long double value) { return GroupThousands(FormatFixed(value, 2)); }

long double PriceOfKind(PriceKind kind, const BondResults& prices) {
  return kind == PriceKind::Clean ? prices.CleanPrice : prices.DirtyPrice;
}

std::string Percent(double yield) { return FormatFixed(yield, 2) + " %"; }

// Takes the ends of Points as the lowest and the highest yield, so it relies on CurveOf adding
// them in rising order and on there being at least one.
std::string Described(const PriceYieldCurve& curve) {
  const CurvePoint& low = curve.Points.front();
  const CurvePoint& high = curve.Points.back();
  // The slope's sign goes into the word and fabs drops the minus: -7.35 reads "falling 7.35 per
  // point of yield".
  return std::string(Name(curve.Kind)) + " price per 100 against the yield: " + FormatFixed(low.Price, 2) +
         " at " + Percent(low.Yield) + ", " + FormatFixed(high.Price, 2) + " at " + Percent(high.Yield) +
         "; the bond " + FormatFixed(curve.Current.Price, 2) + " at " + Percent(curve.Current.Yield) +
         ", its tangent " + (curve.Slope <= 0 ? "falling " : "rising ") +
         FormatFixed(std::fabs(curve.Slope), 2) + " per point of yield";
}

// The single amount shown for a payment, used by both the payment rows and the total row.
long double Total(const CashFlow& flow) { return flow.Coupon + flow.Redemption; }

}  // namespace

// Any box other than the two prices gets the rate, so the default is the yield's case.
std::string QuoteText(WorksheetBox quote, const Pricing& priced) {
  switch (quote) {
    case WorksheetBox::CleanPrice:
      return FormatFixed(priced.Prices.CleanPrice, PriceDigits);
    case WorksheetBox::DirtyPrice:
      return FormatFixed(priced.Prices.DirtyPrice, PriceDigits);
    default:
      return FormatFixed(priced.MarketRate, PriceDigits);
  }
}

// The curve follows the price the bond is quoted by; a bond quoted by its yield is drawn by the
// dirty price.
PriceYieldCurve CurveOf(const PricingRequest& per100, const Pricing& priced) {
  PriceYieldCurve curve;
  curve.Kind = per100.Given.Kind == QuoteKind::CleanPrice ? PriceKind::Clean : PriceKind::Dirty;
  // With the rate as the quote, PriceBond is given each yield instead of having to find it, and
  // only the prices are asked for.
  PricingRequest atYield = per100;
  atYield.Given.Kind = QuoteKind::MarketRate;
  atYield.Wanted = {};
  for (int step = -StepsEachSide; step <= StepsEachSide; ++step) {
    // Each yield is counted from the bond's own rate, not added to the one before, so no rounding
    // builds up and step 0 is exactly that rate. A rate of 4 gives yields from 1 to 7.
    atYield.Given.Value = priced.MarketRate + CurveStep * step;
    const Result<Pricing> point = PriceBond(atYield);
    // A skipped yield leaves no gap, so an index into Points is not a step number.
    if (!point.Value) continue;
    curve.Points.push_back({static_cast<double>(atYield.Given.Value),
                            static_cast<double>(PriceOfKind(curve.Kind, point.Value->Prices))});
  }
  curve.Current = {static_cast<double>(priced.MarketRate),
                   static_cast<double>(PriceOfKind(curve.Kind, priced.Prices))};
  // The accrued interest does not move with the yield: the clean price's slope is the dirty one's.
  const long double modified = priced.Risk ? priced.Risk->ModifiedDuration : 0;
  // Modified duration is the relative fall for a whole unit of yield, so the division by 100 makes
  // it per percentage point: 7.5 at a dirty price of 98 gives -7.35. Without risk figures the
  // tangent is flat.
  curve.Slope = static_cast<double>(-modified * priced.Prices.DirtyPrice / 100);
  curve.Description = Described(curve);
  return curve;
}

// Prices are per 100, so a par of 250,000 gives a scale of 2,500 and a price of 98.5 becomes
// 246,250.00 dollars.
WorksheetFigures FiguresOf(const PricingRequest& per100, const Pricing& priced, long double par) {
  const long double scale = par / 100;
  const BondResults& prices = priced.Prices;
  const RiskFigures risk = priced.Risk.value_or(RiskFigures{0, 0, 0});
  // Kept unrounded because the DV01 multiplies it: a modified duration of 7.5 on 246,250 dollars
  // gives 7.5 * 246250 / 10000 = 184.6875.
  const long double dirty = prices.DirtyPrice * scale;
  WorksheetFigures figures;
  const auto set = [&figures](WorksheetResult result, std::string text) {
    figures.Results[static_cast<std::size_t>(result)] = std::move(text);
  };
  set(WorksheetResult::AccruedPer100, FormatFixed(prices.AccruedInterest, PriceDigits));
  set(WorksheetResult::CleanDollars, Dollars(prices.CleanPrice * scale));
  set(WorksheetResult::AccruedDollars, Dollars(prices.AccruedInterest * scale));
  set(WorksheetResult::DirtyDollars, Dollars(dirty));
  // A basis point is a hundredth of a percentage point of yield.
  set(WorksheetResult::Dv01, GroupThousands(FormatFixed(risk.ModifiedDuration * dirty / 10000, 4)));
  set(WorksheetResult::Duration, FormatFixed(risk.Duration, 6));
  set(WorksheetResult::ModifiedDuration, FormatFixed(risk.ModifiedDuration, 6));
  set(WorksheetResult::Convexity, FormatFixed(risk.Convexity, 6));
  // Without a coupon period these six results are left as WorksheetFigures starts them.
  if (priced.Coupons) {
    // Days in the basis: whole, or to 6 places where a period is no whole number of them.
    const CouponDays& period = *priced.Coupons;
    set(WorksheetResult::PreviousCoupon, FormatFullDate(period.PreviousCoupon));
    set(WorksheetResult::NextCoupon, FormatFullDate(period.NextCoupon));
    set(WorksheetResult::CouponsLeft, FormatInteger(period.CouponsLeft));
    set(WorksheetResult::DaysAccrued, FormatTrimmed(period.A, 6));
    set(WorksheetResult::DaysInPeriod, FormatTrimmed(period.E, 6));
    set(WorksheetResult::DaysToNext, FormatTrimmed(period.DSC, 6));
  }
  figures.CashFlows.Settlement = per100.ValuationDate;
  figures.CashFlows.DirtyPrice = dirty;
  figures.CashFlows.Flows = priced.CashFlows;
  // Scales the table's own copy, so the flows in priced stay per 100. Discount is left alone
  // because it is a factor, not an amount.
  for (CashFlow& flow : figures.CashFlows.Flows) {
    flow.Coupon *= scale;
    flow.Redemption *= scale;
    flow.PresentValue *= scale;
  }
  // Takes the unscaled inputs: the chart is per 100 whatever the par.
  figures.Chart = CurveOf(per100, priced);
  return figures;
}

// The extra row is the total, so a table without payments still has one row.
std::size_t CashFlowRows(const CashFlowTable& table) { return table.Flows.size() + 1; }

std::string CashFlowCell(const CashFlowTable& table, std::size_t row, CashFlowColumn column) {
  // Any row past the payments is the total. It adds unrounded amounts, so it can differ by a cent
  // from the sum of the cells shown: two payments of 10.004 show as 10.00 each and total 20.01.
  if (row >= table.Flows.size()) {
    long double amount = 0;
    long double present = 0;
    for (const CashFlow& flow : table.Flows) {
      amount += Total(flow);
      present += flow.PresentValue;
    }
    switch (column) {
      case CashFlowColumn::Date:
        return "Total";
      case CashFlowColumn::Amount:
        return Dollars(amount);
      case CashFlowColumn::PresentValue:
        return Dollars(present);
      // Days and discount factors have no meaningful sum.
      default:
        return "";
    }
  }
  const CashFlow& flow = table.Flows[row];
  switch (column) {
    case CashFlowColumn::Date:
      return FormatFullDate(flow.Date);
    case CashFlowColumn::Days:
      // Calendar days from settlement, a plain difference of day serials and not a count in the
      // day-count basis.
      return FormatFixed(flow.Date - table.Settlement, 0);
    case CashFlowColumn::Amount:
      return Dollars(Total(flow));
    case CashFlowColumn::Discount:
      return FormatFixed(flow.Discount, 10);
    case CashFlowColumn::PresentValue:
      return Dollars(flow.PresentValue);
  }
  return "";
}

std::string TabSeparated(const CashFlowTable& table) {
  std::string text;
  for (std::size_t column = 0; column < CashFlowColumnCount; ++column)
    text += std::string(column == 0 ? "" : "\t") + std::string(CashFlowCaptions[column]);
  text += '\n';
  for (std::size_t row = 0; row < CashFlowRows(table); ++row) {
    for (std::size_t column = 0; column < CashFlowColumnCount; ++column) {
      const auto cell = static_cast<CashFlowColumn>(column);
      if (column != 0) text += '\t';
      // Only payment rows have a date to write in ISO form; the total row goes on to CashFlowCell
      // for its label.
      if (cell == CashFlowColumn::Date && row < table.Flows.size()) {
        AppendIsoDate(text, table.Flows[row].Date);
        continue;
      }
      std::string shown = CashFlowCell(table, row, cell);
      // Takes out the thousands separators that Dollars puts in: 1,234.50 is pasted as 1234.50.
      std::erase(shown, ',');
      text += shown;
    }
    text += '\n';
  }
  return text;
}

}  // namespace parvion
