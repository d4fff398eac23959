// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace parvion {

// The day-count bases of the market's method, numbered as the spreadsheet bond functions number
// them: by these numbers the tool's --basis, the settings file's "market N" and the window's Day
// Count menu name them. Each one's day counts are in DayCount.cpp.
enum class DayBasis : int {
  UsThirty360,        // US (NASD) 30/360
  ActualActual,       // actual/actual
  Actual360,          // actual/360
  Actual365,          // actual/365
  EuropeanThirty360,  // European 30/360
};

struct DayBasisRow {
  DayBasis Basis;
  std::string_view Caption;  // the window's menu item and the caption of its results
  std::string_view Name;     // in a sentence
};

// One row per basis, in the order of their numbers.
inline constexpr DayBasisRow DayBases[] = {
    {DayBasis::UsThirty360, "US 30/360", "US 30/360"},
    {DayBasis::ActualActual, "Actual/Actual", "actual/actual"},
    {DayBasis::Actual360, "Actual/360", "actual/360"},
    {DayBasis::Actual365, "Actual/365", "actual/365"},
    {DayBasis::EuropeanThirty360, "European 30/360", "European 30/360"},
};
inline constexpr std::size_t DayBasisCount = std::size(DayBases);

// Government bonds' convention; the spreadsheet functions default to US 30/360 instead.
inline constexpr DayBasis DefaultDayBasis = DayBasis::ActualActual;

constexpr int Number(DayBasis basis) { return static_cast<int>(basis); }
constexpr const DayBasisRow& RowOf(DayBasis basis) { return DayBases[static_cast<std::size_t>(basis)]; }

static_assert(
    [] {
      for (std::size_t i = 0; i < DayBasisCount; ++i) {
        if (static_cast<std::size_t>(DayBases[i].Basis) != i) return false;
      }
      return true;
    }(),
    "DayBases lists every basis once, in the order of their numbers");

// The basis numbered `number`, or nothing.
constexpr std::optional<DayBasis> DayBasisNumbered(long long number) {
  if (number < 0 || number >= static_cast<long long>(DayBasisCount)) return std::nullopt;
  return DayBases[static_cast<std::size_t>(number)].Basis;
}

// Every basis by number and name, for a message or a help text: "0 US 30/360, 1 actual/actual, ...",
// the default marked "(the default)" where `markDefault`.
std::string DayBasisList(bool markDefault = false);

// A basis from its number as text, a whole number as ParseInteger reads one; nothing for any other text.
std::optional<DayBasis> ReadDayBasis(std::string_view text);

}  // namespace parvion
