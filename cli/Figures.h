// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BondReading.h"
#include "FixedText.h"
#include "Pricing.h"
#include "Result.h"

namespace parvion {

// The figures the tool prints, a line each for one bond and a column each in a CSV file.
enum class Figure {
  Clean,
  Accrued,
  Dirty,
  Market,
  Discount,
  Yield,
  Equivalent,
  Duration,
  Modified,
  Convexity,
  PreviousCoupon,
  NextCoupon,
  CouponsLeft,
  DaysAccrued,
  DaysInPeriod,
  DaysToNext,
  WorstPrice,
  WorstYield,
  WorstDate  // the last: the table below counts to it
};

// How a figure is written: a price to the cent and a rate or a risk figure to 6 places unless
// --digits says otherwise; a date as yyyy-mm-dd; a count whole; days whole, or to 6 places where a
// basis' period is no whole number of days (365 / 12 on actual/365).
enum class FigureKind { Price, Rate, Date, Count, Days };

struct FigureRow {
  Figure Shown;
  std::string_view Name;  // the line's first word, the column's name
  FigureKind Kind;
};
inline constexpr FigureRow Figures[] = {
    {Figure::Clean, "clean", FigureKind::Price},
    {Figure::Accrued, "accrued", FigureKind::Price},
    {Figure::Dirty, "dirty", FigureKind::Price},
    {Figure::Market, "market", FigureKind::Rate},
    {Figure::Discount, "discount", FigureKind::Rate},
    {Figure::Yield, "yield", FigureKind::Rate},
    {Figure::Equivalent, "equivalent", FigureKind::Rate},
    {Figure::Duration, "duration", FigureKind::Rate},
    {Figure::Modified, "modified", FigureKind::Rate},
    {Figure::Convexity, "convexity", FigureKind::Rate},
    {Figure::PreviousCoupon, "previous_coupon", FigureKind::Date},
    {Figure::NextCoupon, "next_coupon", FigureKind::Date},
    {Figure::CouponsLeft, "coupons_left", FigureKind::Count},
    {Figure::DaysAccrued, "days_accrued", FigureKind::Days},
    {Figure::DaysInPeriod, "days_in_period", FigureKind::Days},
    {Figure::DaysToNext, "days_to_next", FigureKind::Days},
    // The lowest clean price to maturity or a call for a rate given, the lowest yield for a price.
    {Figure::WorstPrice, "worst", FigureKind::Price},
    {Figure::WorstYield, "worst", FigureKind::Rate},
    {Figure::WorstDate, "worst_date", FigureKind::Date},
};
static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(Figures); ++i) {
        if (static_cast<std::size_t>(Figures[i].Shown) != i) return false;
      }
      return std::size(Figures) == static_cast<std::size_t>(Figure::WorstDate) + 1;
    }(),
    "Figures lists every figure once, in the order of the enum");

constexpr const FigureRow& RowOf(Figure figure) { return Figures[static_cast<std::size_t>(figure)]; }

// The figures of a security priced from a quote of this kind, in the order of the enum, which is
// the order they are printed in: the prices for a rate, the rate for a price (discount paper's yields
// beside them), then the risk figures, the coupon dates and the worst when they are wanted.
std::vector<Figure> FiguresFor(Security kind, QuoteKind quote, const WantedFigures& wanted);

// Decimals of a price or a rate: those asked for, or the figure's own.
struct Digits {
  std::optional<int> Asked;
  int Of(Figure figure) const { return Asked.value_or(RowOf(figure).Kind == FigureKind::Price ? 2 : 6); }
};

// The figure's value: a date as its day serial; nothing where the pricing has none.
inline std::optional<long double> FigureOf(Figure figure, const Pricing& pricing) {
  const std::optional<RiskFigures>& risk = pricing.Risk;
  const std::optional<CouponDays>& coupons = pricing.Coupons;
  switch (figure) {
    case Figure::Clean:
      return pricing.Prices.CleanPrice;
    case Figure::Accrued:
      return pricing.Prices.AccruedInterest;
    case Figure::Dirty:
      return pricing.Prices.DirtyPrice;
    case Figure::Market:
    case Figure::Discount:
      return pricing.MarketRate;
    case Figure::Yield:
      return pricing.Discount ? std::optional(pricing.Discount->MoneyMarket) : std::nullopt;
    case Figure::Equivalent:
      return pricing.Discount ? pricing.Discount->BondEquivalent : std::nullopt;
    case Figure::WorstPrice:
    case Figure::WorstYield:
      return pricing.Worst ? std::optional(pricing.Worst->Figure) : std::nullopt;
    case Figure::WorstDate:
      return pricing.Worst ? std::optional<long double>(pricing.Worst->Date) : std::nullopt;
    case Figure::Duration:
      return risk ? std::optional(risk->Duration) : std::nullopt;
    case Figure::Modified:
      return risk ? std::optional(risk->ModifiedDuration) : std::nullopt;
    case Figure::Convexity:
      return risk ? std::optional(risk->Convexity) : std::nullopt;
    case Figure::PreviousCoupon:
      return coupons ? std::optional<long double>(coupons->PreviousCoupon) : std::nullopt;
    case Figure::NextCoupon:
      return coupons ? std::optional<long double>(coupons->NextCoupon) : std::nullopt;
    case Figure::CouponsLeft:
      return coupons ? std::optional<long double>(coupons->CouponsLeft) : std::nullopt;
    case Figure::DaysAccrued:
      return coupons ? std::optional(coupons->A) : std::nullopt;
    case Figure::DaysInPeriod:
      return coupons ? std::optional(coupons->E) : std::nullopt;
    case Figure::DaysToNext:
      return coupons ? std::optional(coupons->DSC) : std::nullopt;
  }
  return std::nullopt;
}

// Appends a value of the figure's kind: nothing for none.
void AppendValue(std::string& out, FigureKind kind, std::optional<long double> value, int digits);

// Appends the figure as its kind is written. Inline, as every figure of a file is written.
inline void AppendFigure(std::string& out, Figure figure, const Pricing& pricing, const Digits& digits) {
  const FigureKind kind = RowOf(figure).Kind;
  const std::optional<long double> value = FigureOf(figure, pricing);
  if (value && (kind == FigureKind::Price || kind == FigureKind::Rate)) {
    AppendFixed(out, *value, digits.Of(figure));
  } else {
    AppendValue(out, kind, value, 0);
  }
}

// The lines of one security's figures, "clean 1027.36" and so on, and with calls a line
// "call DATE PRICE FIGURE" for each and "worst FIGURE DATE".
std::string FiguresText(const Pricing& pricing, Security kind, QuoteKind quote, const WantedFigures& wanted,
                        const Digits& digits);
// The payments left as CSV after a header line: date, days from the valuation date, periods,
// amount, discount factor, present value.
std::string ScheduleText(const Pricing& pricing, double valuationDate, const Digits& digits);

std::optional<Refusal> RefuseUnprintable(const Pricing& pricing, const PricingRequest& request,
                                         const BondTexts& texts);

// Why figures the core gave cannot be printed (beyond even the extended range), naming the text
// they come from; nothing when they can.
inline std::optional<Refusal> TooLargeToPrint(const Pricing& pricing, const PricingRequest& request,
                                              const BondTexts& texts) {
  const BondResults& prices = pricing.Prices;
  const std::optional<RiskFigures>& risk = pricing.Risk;
  const bool printable = std::isfinite(prices.CleanPrice + prices.AccruedInterest + prices.DirtyPrice) &&
                         (!risk || std::isfinite(risk->Duration + risk->ModifiedDuration + risk->Convexity));
  return printable ? std::nullopt : RefuseUnprintable(pricing, request, texts);
}

}  // namespace parvion
