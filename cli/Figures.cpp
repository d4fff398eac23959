// SPDX-License-Identifier: MIT
#include "Figures.h"

#include <cmath>

#include "DateText.h"
#include "MessageText.h"

namespace parvion {

// Chooses which figures a priced security shows, writes them as text and refuses results too large
// to print. FiguresFor settles the list and its order from the security, the kind of quote and the
// wanted flags. FiguresText walks that list, and AppendFigure in the header passes dates, counts
// and days on to AppendValue. ScheduleText is the other output, a CSV of the payments.
// RefuseUnprintable is the slow path behind TooLargeToPrint, which PriceOne calls before it asks
// for either text.
std::vector<Figure> FiguresFor(Security kind, QuoteKind quote, const WantedFigures& wanted) {
  const bool rateGiven = quote == QuoteKind::MarketRate || quote == QuoteKind::DiscountRate;
  if (kind == Security::Discount) {
    // Returned before the wanted flags are looked at, so they add nothing for discount paper.
    return {rateGiven ? Figure::Clean : Figure::Discount, Figure::Yield, Figure::Equivalent};
  }
  std::vector<Figure> results;
  if (rateGiven) {
    results = {Figure::Clean, Figure::Accrued, Figure::Dirty};
  } else {
    results = {Figure::Market};
  }
  if (kind != Security::Bond) return results;
  if (wanted.Risk) results.insert(results.end(), {Figure::Duration, Figure::Modified, Figure::Convexity});
  if (wanted.CouponDates) {
    results.insert(results.end(), {Figure::PreviousCoupon, Figure::NextCoupon, Figure::CouponsLeft,
                                   Figure::DaysAccrued, Figure::DaysInPeriod, Figure::DaysToNext});
  }
  if (wanted.ToWorst)
    results.insert(results.end(), {rateGiven ? Figure::WorstPrice : Figure::WorstYield, Figure::WorstDate});
  return results;
}

void AppendValue(std::string& out, FigureKind kind, std::optional<long double> value, int digits) {
  if (!value) return;
  switch (kind) {
    case FigureKind::Price:
    case FigureKind::Rate:
      AppendFixed(out, *value, digits);
      return;
    case FigureKind::Date:
      AppendIsoDate(out, static_cast<double>(*value));
      return;
    case FigureKind::Count:
      AppendFixed(out, *value, 0);
      return;
    case FigureKind::Days: {
      // Six places are written, then trimmed: 182.500000 becomes 182.5. The point ends the loop,
      // so 180.000000 stops at "180." and keeps the zero of 180.
      AppendFixed(out, *value, 6);
      while (out.back() == '0') out.pop_back();
      if (out.back() == '.') out.pop_back();
      return;
    }
  }
}

std::string FiguresText(const Pricing& pricing, Security kind, QuoteKind quote, const WantedFigures& wanted,
                        const Digits& digits) {
  std::string text;
  const auto line = [&text](std::string_view name) {
    text += name;
    text += ' ';
  };
  for (const Figure result : FiguresFor(kind, quote, wanted)) {
    // The worst figures share one line after the calls, so they are left out of the one-per-line
    // list.
    if (result == Figure::WorstPrice || result == Figure::WorstYield || result == Figure::WorstDate) continue;
    // Discount paper due in more than a year has no bond-equivalent yield.
    if (!FigureOf(result, pricing)) continue;
    line(RowOf(result).Name);
    AppendFigure(text, result, pricing, digits);
    text += '\n';
  }
  // Past this point pricing.Worst is dereferenced, and the call lines are written only along with
  // a worst.
  if (!pricing.Worst) return text;
  // Also sets the decimals of each call's figure: by default 2 for a price, 6 for a yield.
  const Figure worst = quote == QuoteKind::MarketRate ? Figure::WorstPrice : Figure::WorstYield;
  for (const CallFigure& call : pricing.Calls) {
    line("call");
    AppendIsoDate(text, call.Redeemed.Date);
    text += ' ';
    AppendFixed(text, call.Redeemed.Price, digits.Of(Figure::Clean));
    text += ' ';
    AppendFixed(text, call.Figure, digits.Of(worst));
    text += '\n';
  }
  line("worst");
  AppendFigure(text, worst, pricing, digits);
  text += ' ';
  AppendIsoDate(text, pricing.Worst->Date);
  text += '\n';
  return text;
}

std::string ScheduleText(const Pricing& pricing, double valuationDate, const Digits& digits) {
  std::string text = "date,days,periods,amount,discount,present_value\n";
  // Clean and Market stand in for any price and any rate: 2 and 6 places by default, both 4 when 4
  // is asked for.
  const int priceDigits = digits.Of(Figure::Clean);
  const int rateDigits = digits.Of(Figure::Market);
  for (const CashFlow& flow : pricing.CashFlows) {
    AppendIsoDate(text, flow.Date);
    text += ',';
    AppendFixed(text, static_cast<long double>(flow.Date - valuationDate), 0);
    text += ',';
    AppendFixed(text, flow.Periods, rateDigits);
    text += ',';
    // A coupon and a redemption on one date make one amount: 26.25 and 1000 print as 1026.25.
    AppendFixed(text, flow.Coupon + flow.Redemption, priceDigits);
    text += ',';
    AppendFixed(text, flow.Discount, rateDigits);
    text += ',';
    AppendFixed(text, flow.PresentValue, priceDigits);
    text += '\n';
  }
  return text;
}

std::optional<Refusal> RefuseUnprintable(const Pricing& pricing, const PricingRequest& request,
                                         const BondTexts& texts) {
  const std::string_view quote = texts[IndexOf(Input::Quote)];
  const BondResults& prices = pricing.Prices;
  // Each price is tested alone, where TooLargeToPrint tests their sum.
  const bool pricesFinite = std::isfinite(prices.CleanPrice) && std::isfinite(prices.AccruedInterest) &&
                            std::isfinite(prices.DirtyPrice);
  if (request.Given.Kind == QuoteKind::MarketRate && !pricesFinite) {
    // Under the estimate only a par near the top of the extended range gets here.
    if (request.Choice.Method == PricingMethod::Estimate) {
      // The estimate's refusal names the par, the market method's the quote, so the message points
      // at the text to change.
      return Refusal{Input::Par, Quoted(texts[IndexOf(Input::Par)]) + " is too large to price", "too_large"};
    }
    return Refusal{Input::Quote, "the prices at " + Quoted(quote) + " are too large to print",
                   "too_large_to_print"};
  }
  const std::optional<RiskFigures>& risk = pricing.Risk;
  if (risk && !(std::isfinite(risk->Duration) && std::isfinite(risk->ModifiedDuration) &&
                std::isfinite(risk->Convexity))) {
    return Refusal{Input::Quote, "the duration and convexity at " + Quoted(quote) + " are too large to print",
                   "too_large_to_print"};
  }
  // Reached when only a sum in TooLargeToPrint overflowed: each figure is finite and can still be
  // printed.
  return std::nullopt;
}

}  // namespace parvion
