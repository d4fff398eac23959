// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DateText.h"
#include "Pricing.h"
#include "SettingsLocation.h"
#include "View.h"

namespace parvion {

struct SessionValues {
  long double ParValue = 1000;
  long double CouponRate = 5.25L;
  std::int32_t PaymentFrequency = 2;
  std::string MaturityText = "8/1/2015";  // what the settings file stores
  double MaturityDate = 0;                // the maturity date in force
  long double MarketRate = 4.68L;
  double ValuationDate = 0;    // today, fixed for the whole run
  PricingChoice Pricing;       // the estimate unless the user chose the market's method
  long double CleanPrice = 0;  // the method in force's, as the result boxes show them
  long double AccruedInterest = 0;
  long double DirtyPrice = 0;
  std::int32_t WindowTop = 10;
  std::int32_t WindowLeft = 10;
  bool RecalculationEnabled = true;  // off only while a refresh fills the boxes
};

// The logic of the main window. It reaches the window only through View; the window calls the
// change handlers for each change the user makes, and the session runs them itself for text it sets.
class CalculatorSession {
 public:
  // The session keeps the clock by reference: a temporary one would dangle.
  CalculatorSession(View& view, std::string settingsPath, const Clock& clock);
  CalculatorSession(View& view, std::string settingsPath, const Clock&& clock) = delete;
  CalculatorSession(View& view, SettingsLocation settings, const Clock& clock);
  CalculatorSession(View& view, SettingsLocation settings, const Clock&& clock) = delete;

  void WindowCreated();
  void WindowShown();
  void WindowClosing();
  void ParValueChanged();
  void CouponRateChanged();
  void PaymentFrequencyChanged();
  void MaturityDateChanged();
  void MarketRateChanged();
  // What the window calls for a change of an input box's text, whatever its source.
  void BoxChanged(Box box);
  // Also when the desktop session asks the program to save without closing.
  void SaveSettings();
  // The Method menu's items: each recalculates at once.
  void MarketMethodChosen(bool market);
  void DayBasisChosen(DayBasis basis);

  // A result box's hover text: its figure to the cent; under the market's method beside the
  // estimate's figure and the difference, or why the market's method gives none, each part after the
  // first following the separator.
  std::string ResultHoverText(Box box, std::string_view separator = " · ") const;
  // What a screen reader says of a result beside its figure: the method that priced it and the hover
  // text's words, commas for the middle dots it would name.
  std::string ResultDescription(Box box) const;

  const SessionValues& Values() const { return values_; }

 private:
  // Sets a box's text; when it changes, runs that box's change handler before returning.
  void SetBox(Box box, const std::string& text);
  void LoadSettings();
  void Recalculate();
  void RealChange(Box box, long double& value, const char* warning);
  void MarkDateUnusable(const std::string& reason);
  void ShowResults(long double clean, long double accrued, long double dirty);
  void ShowMarketResults(const Result<Pricing>& priced);
  void MarkMarketRefusal(Box box, const std::string& reason);
  void ClearMarketRefusal();
  void ShowPricing();
  std::string MethodName() const;

  View& view_;
  SettingsLocation settings_;
  const Clock& clock_;
  SessionValues values_;
  BondResults estimate_{};  // at the inputs in force, for the market's figures' side by side
  std::optional<std::string> marketRefusal_;  // why the market's method gives no figures
  std::optional<Box> marketRefusedBox_;       // the box marked red for it
};

}  // namespace parvion
