// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <string>

#include "CalculatorSession.h"
#include "DateText.h"
#include "Pricing.h"
#include "SettingsLocation.h"
#include "WorksheetView.h"

namespace parvion {

// The logic of the bond worksheet: it reads every box on each change, prices the bond by the market's
// method as of the settlement date, per 100 of par, and shows the figures through WorksheetView. A box
// that gives no bond turns red with its reason, and the figures of the last bond that priced stay.
class WorksheetSession {
 public:
  // The session keeps the clock by reference: a temporary one would dangle.
  WorksheetSession(WorksheetView& view, SettingsLocation file, const Clock& clock);
  WorksheetSession(WorksheetView& view, SettingsLocation file, const Clock&& clock) = delete;

  // The worksheet opened for the first time in a run: its boxes as stored, and where there is no
  // stored worksheet, the calculator's bond.
  void Open(const SessionValues& calculator);
  // The calculator's bond in place of the worksheet's: its terms, its market rate as the yield and
  // its basis, settled today, with no odd period and redeemed at par.
  void TakeBond(const SessionValues& calculator);
  // What the window calls for a change of a box's text, whatever its source.
  void BoxChanged(WorksheetBox box);
  void BasisChosen(DayBasis basis);
  // Keeps the boxes in the worksheet's file for the next run; a failure is reported.
  void Save();

  WorksheetBox Quote() const { return quote_; }
  DayBasis Basis() const { return basis_; }

 private:
  using BoxTexts = std::array<std::string, WorksheetBoxCount>;
  BoxTexts CalculatorTexts(const SessionValues& calculator) const;
  void Show(const BoxTexts& texts);
  void Recalculate();
  // The bond the boxes give, per 100 of par, and the par in dollars.
  struct BondRead {
    PricingRequest Per100;
    long double Par = 0;
  };
  std::optional<BondRead> ReadBoxes(BoxTexts& faults) const;
  std::string Settled(const std::string& text) const;

  WorksheetView& view_;
  SettingsLocation file_;
  const Clock& clock_;
  WorksheetBox quote_ = WorksheetBox::Yield;
  DayBasis basis_ = DefaultDayBasis;
  BoxTexts faults_{};    // as shown: empty for a box that gives the bond
  bool priced_ = false;  // whether any bond has priced, so that figures are shown
};

}  // namespace parvion
