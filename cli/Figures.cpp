// SPDX-License-Identifier: MIT
#include "Figures.h"

#include <cmath>

#include "DateText.h"
#include "MessageText.h"

namespace parvion {

std::vector<Figure> FiguresFor(QuoteKind quote, const WantedFigures& wanted) {
  std::vector<Figure> results;
  if (quote == QuoteKind::MarketRate) {
    results = {Figure::Clean, Figure::Accrued, Figure::Dirty};
  } else {
    results = {Figure::Market};
  }
  if (wanted.Risk) results.insert(results.end(), {Figure::Duration, Figure::Modified, Figure::Convexity});
  if (wanted.CouponDates) {
    results.insert(results.end(), {Figure::PreviousCoupon, Figure::NextCoupon, Figure::CouponsLeft,
                                   Figure::DaysAccrued, Figure::DaysInPeriod, Figure::DaysToNext});
  }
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
      out += FormatIsoDate(static_cast<double>(*value));
      return;
    case FigureKind::Count:
      AppendFixed(out, *value, 0);
      return;
    case FigureKind::Days: {
      AppendFixed(out, *value, 6);
      while (out.back() == '0') out.pop_back();
      if (out.back() == '.') out.pop_back();
      return;
    }
  }
}

std::optional<Refusal> RefuseUnprintable(const Pricing& pricing, const PricingRequest& request,
                                         const BondTexts& texts) {
  const std::string_view quote = texts[IndexOf(Input::Quote)];
  const BondResults& prices = pricing.Prices;
  const bool pricesFinite = std::isfinite(prices.CleanPrice) && std::isfinite(prices.AccruedInterest) &&
                            std::isfinite(prices.DirtyPrice);
  if (request.Given.Kind == QuoteKind::MarketRate && !pricesFinite) {
    // Under the estimate only a par near the top of the extended range gets here.
    if (request.Choice.Method == PricingMethod::Estimate) {
      return Refusal{Input::Par, Quoted(texts[IndexOf(Input::Par)]) + " is too large to price"};
    }
    return Refusal{Input::Quote, "the prices at " + Quoted(quote) + " are too large to print"};
  }
  const std::optional<RiskFigures>& risk = pricing.Risk;
  if (risk && !(std::isfinite(risk->Duration) && std::isfinite(risk->ModifiedDuration) &&
                std::isfinite(risk->Convexity))) {
    return Refusal{Input::Quote,
                   "the duration and convexity at " + Quoted(quote) + " are too large to print"};
  }
  return std::nullopt;
}

}  // namespace parvion
