// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Bond.h"
#include "CashFlows.h"
#include "PriceYieldCurve.h"
#include "Result.h"

namespace parvion {

// The bond worksheet's boxes that the user types in: the bond's terms, then the three quotes, of
// which the one typed last prices the bond and the others show what it gives.
enum class WorksheetBox {
  Par,
  Coupon,
  Frequency,
  Settlement,
  Maturity,
  Redemption,
  Issue,
  FirstCoupon,
  LastCoupon,
  Yield,
  CleanPrice,
  DirtyPrice  // the last: WorksheetBoxCount counts to it
};
inline constexpr std::size_t WorksheetBoxCount = static_cast<std::size_t>(WorksheetBox::DirtyPrice) + 1;
inline constexpr WorksheetBox QuoteBoxes[] = {WorksheetBox::Yield, WorksheetBox::CleanPrice,
                                              WorksheetBox::DirtyPrice};

struct WorksheetBoxRow {
  WorksheetBox Box;
  std::string_view Caption;  // the box's label, and its name for a screen reader
  Input Reads;               // the input of the bond it gives, and that a refusal names
};
inline constexpr WorksheetBoxRow WorksheetBoxes[] = {
    {WorksheetBox::Par, "Par Value ($)", Input::Par},
    {WorksheetBox::Coupon, "Coupon Rate (%)", Input::Coupon},
    {WorksheetBox::Frequency, "Coupons a Year", Input::Frequency},
    {WorksheetBox::Settlement, "Settlement Date", Input::ValuationDate},
    {WorksheetBox::Maturity, "Maturity Date", Input::Maturity},
    {WorksheetBox::Redemption, "Redemption (per 100)", Input::Redemption},
    {WorksheetBox::Issue, "Issue Date", Input::Issue},
    {WorksheetBox::FirstCoupon, "First Coupon Date", Input::FirstCoupon},
    {WorksheetBox::LastCoupon, "Last Coupon Date", Input::LastCoupon},
    {WorksheetBox::Yield, "Yield (%)", Input::Quote},
    {WorksheetBox::CleanPrice, "Clean Price (per 100)", Input::Quote},
    {WorksheetBox::DirtyPrice, "Dirty Price (per 100)", Input::Quote},
};
constexpr const WorksheetBoxRow& RowOf(WorksheetBox box) {
  return WorksheetBoxes[static_cast<std::size_t>(box)];
}

// What the worksheet shows of the bond priced, beside the quotes.
enum class WorksheetResult {
  AccruedPer100,
  CleanDollars,
  AccruedDollars,
  DirtyDollars,
  Dv01,
  Duration,
  ModifiedDuration,
  Convexity,
  PreviousCoupon,
  NextCoupon,
  CouponsLeft,
  DaysAccrued,
  DaysInPeriod,
  DaysToNext  // the last: WorksheetResultCount counts to it
};
inline constexpr std::size_t WorksheetResultCount = static_cast<std::size_t>(WorksheetResult::DaysToNext) + 1;

struct WorksheetResultRow {
  WorksheetResult Result;
  std::string_view Caption;
};
inline constexpr WorksheetResultRow WorksheetResults[] = {
    {WorksheetResult::AccruedPer100, "Accrued Interest (per 100)"},
    {WorksheetResult::CleanDollars, "Clean Price ($)"},
    {WorksheetResult::AccruedDollars, "Accrued Interest ($)"},
    {WorksheetResult::DirtyDollars, "Dirty Price ($)"},
    {WorksheetResult::Dv01, "DV01 ($ per basis point)"},
    {WorksheetResult::Duration, "Macaulay Duration (years)"},
    {WorksheetResult::ModifiedDuration, "Modified Duration (years)"},
    {WorksheetResult::Convexity, "Convexity"},
    {WorksheetResult::PreviousCoupon, "Previous Coupon"},
    {WorksheetResult::NextCoupon, "Next Coupon"},
    {WorksheetResult::CouponsLeft, "Coupons Left"},
    {WorksheetResult::DaysAccrued, "Days Accrued"},
    {WorksheetResult::DaysInPeriod, "Days in Period"},
    {WorksheetResult::DaysToNext, "Days to Next Coupon"},
};
constexpr const WorksheetResultRow& RowOf(WorksheetResult result) {
  return WorksheetResults[static_cast<std::size_t>(result)];
}

static_assert(
    [] {
      for (std::size_t i = 0; i < WorksheetBoxCount; ++i) {
        if (static_cast<std::size_t>(WorksheetBoxes[i].Box) != i) return false;
      }
      for (std::size_t i = 0; i < WorksheetResultCount; ++i) {
        if (static_cast<std::size_t>(WorksheetResults[i].Result) != i) return false;
      }
      return std::size(WorksheetBoxes) == WorksheetBoxCount &&
             std::size(WorksheetResults) == WorksheetResultCount;
    }(),
    "WorksheetBoxes and WorksheetResults list every enumerator once, in order");

// The cash-flow table's columns; a total row follows the payments.
enum class CashFlowColumn {
  Date,
  Days,  // from the settlement date, in calendar days
  Amount,
  Discount,
  PresentValue  // the last: CashFlowColumnCount counts to it
};
inline constexpr std::size_t CashFlowColumnCount = static_cast<std::size_t>(CashFlowColumn::PresentValue) + 1;
inline constexpr std::string_view CashFlowCaptions[] = {"Date", "Days", "Amount ($)", "Discount Factor",
                                                        "Present Value ($)"};
static_assert(std::size(CashFlowCaptions) == CashFlowColumnCount);

// The payments left, for the par, as the pricing core dated and discounted them.
struct CashFlowTable {
  double Settlement = 0;  // day serial
  std::vector<CashFlow> Flows;
  long double DirtyPrice = 0;  // dollars: what the present values add up to
};

// The figures of one bond priced, as the worksheet shows them.
struct WorksheetFigures {
  std::array<std::string, WorksheetResultCount> Results{};
  CashFlowTable CashFlows;
  PriceYieldCurve Chart;
};

// What the bond worksheet's session needs of its window.
class WorksheetView {
 public:
  virtual ~WorksheetView() = default;
  virtual std::string BoxText(WorksheetBox box) const = 0;
  virtual void SetBoxText(WorksheetBox box,
                          const std::string& text) = 0;  // replaces the text only; raises no event
  // Why the box's text gives no bond, shown beneath it and told to assistive technology, the box
  // red; empty where it gives one.
  virtual void ShowFault(WorksheetBox box, const std::string& reason) = 0;
  // The quote typed; the other two show what it gives.
  virtual void ShowQuote(WorksheetBox quote) = 0;
  virtual void ShowBasis(DayBasis basis) = 0;
  virtual void ShowFigures(const WorksheetFigures& figures) = 0;
  // Why the figures shown are those of the last bond that priced and not of the boxes; empty where
  // they are the boxes'.
  virtual void ShowFiguresKept(const std::string& why) = 0;
  // The application's error display: the message, and which file and step failed.
  virtual void ShowError(const std::string& message, const std::string& detail) = 0;
};

}  // namespace parvion
