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
  Duration,
  Modified,
  Convexity  // the last: the table below counts to it
};

struct FigureRow {
  Figure Shown;
  std::string_view Name;  // the line's first word, the column's name
  bool IsPrice;           // printed to the cent unless --digits says otherwise; rates and risk to 6 places
};
inline constexpr FigureRow Figures[] = {
    {Figure::Clean, "clean", true},          {Figure::Accrued, "accrued", true},
    {Figure::Dirty, "dirty", true},          {Figure::Market, "market", false},
    {Figure::Duration, "duration", false},   {Figure::Modified, "modified", false},
    {Figure::Convexity, "convexity", false},
};
static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(Figures); ++i) {
        if (static_cast<std::size_t>(Figures[i].Shown) != i) return false;
      }
      return std::size(Figures) == static_cast<std::size_t>(Figure::Convexity) + 1;
    }(),
    "Figures lists every figure once, in the order of the enum");

constexpr const FigureRow& RowOf(Figure figure) { return Figures[static_cast<std::size_t>(figure)]; }

// The figures of a bond priced from a quote of this kind, in the order they are printed: the prices
// for a rate, the rate for a price, then the risk figures when they are wanted.
std::vector<Figure> FiguresFor(QuoteKind quote, const WantedFigures& wanted);

// Decimals: those asked for, or the figure's own.
struct Digits {
  std::optional<int> Asked;
  int Of(Figure figure) const { return Asked.value_or(RowOf(figure).IsPrice ? 2 : 6); }
};

inline long double FigureOf(Figure figure, const Pricing& pricing) {
  switch (figure) {
    case Figure::Clean:
      return pricing.Prices.CleanPrice;
    case Figure::Accrued:
      return pricing.Prices.AccruedInterest;
    case Figure::Dirty:
      return pricing.Prices.DirtyPrice;
    case Figure::Market:
      return pricing.MarketRate;
    case Figure::Duration:
      return pricing.Risk ? pricing.Risk->Duration : 0;
    case Figure::Modified:
      return pricing.Risk ? pricing.Risk->ModifiedDuration : 0;
    case Figure::Convexity:
      return pricing.Risk ? pricing.Risk->Convexity : 0;
  }
  return 0;
}

// Appends the figure in fixed notation. Inline, as every figure of a file is written.
inline void AppendFigure(std::string& out, Figure figure, const Pricing& pricing, const Digits& digits) {
  AppendFixed(out, FigureOf(figure, pricing), digits.Of(figure));
}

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
