// SPDX-License-Identifier: MIT
#include "CalculatorSession.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "NumberText.h"
#include "SettingsFile.h"
#include "Valuation.h"

namespace parvion {

namespace {

// The date 3653 days after today, which stands in for a maturity text that is no date.
std::string ReplacementMaturityText(const Clock& clock) { return FormatDate(clock.Today() + 3653); }

std::string DisplayRounded(long double value, int digit) {
  return FormatDisplay(RoundToDigits(ToNearestDouble(value), digit));
}

}  // namespace

CalculatorSession::CalculatorSession(View& view, std::string settingsPath, const Clock& clock)
    : CalculatorSession(view, SettingsLocation{std::move(settingsPath), {}, {}}, clock) {}

CalculatorSession::CalculatorSession(View& view, SettingsLocation settings, const Clock& clock)
    : view_(view), settings_(std::move(settings)), clock_(clock) {}

void CalculatorSession::WindowCreated() {
  values_ = SessionValues{};
  values_.ValuationDate = clock_.Today();
  LoadSettings();
}

void CalculatorSession::WindowShown() { LoadSettings(); }

void CalculatorSession::WindowClosing() { SaveSettings(); }

void CalculatorSession::LoadSettings() {
  // Only the fields the file holds replace the values in force.
  SettingsRecord record{values_.WindowTop,        values_.WindowLeft,   values_.ParValue,  values_.CouponRate,
                        values_.PaymentFrequency, values_.MaturityText, values_.MarketRate};
  // A user with no file of their own yet starts from the site's.
  std::error_code noFile;
  const bool ownFile = std::filesystem::exists(settings_.Path, noFile);
  const SettingsRead read = ReadSettings(
      ownFile || settings_.SiteDefaults.empty() ? settings_.Path : settings_.SiteDefaults, record);
  values_.WindowTop = record.WindowTop;
  values_.WindowLeft = record.WindowLeft;
  values_.ParValue = record.ParValue;
  values_.CouponRate = record.CouponRate;
  values_.PaymentFrequency = record.PaymentFrequency;
  values_.MaturityText = record.MaturityText;
  values_.MarketRate = record.MarketRate;
  // A failure is reported, and the refresh still runs, so that boxes, values and results agree.
  if (read.Failure) view_.ShowError(*read.Failure, read.Detail);

  view_.SetTop(values_.WindowTop);
  view_.SetLeft(values_.WindowLeft);
  values_.RecalculationEnabled = false;
  try {
    values_.MaturityDate = ParseDate(values_.MaturityText, clock_.CurrentYear());
  } catch (const ConvertError& error) {
    view_.ShowError(error.what(), {});
    // A stored text that is no date would leave the window pricing nothing and the next save storing
    // nonsense: ten years from today stands in at once, priced and shown as any date the user typed.
    values_.MaturityText = ReplacementMaturityText(clock_);
    values_.MaturityDate = ParseDate(values_.MaturityText, clock_.CurrentYear());
  }
  SetBox(Box::ParValue, DisplayRounded(values_.ParValue, 0));
  SetBox(Box::CouponRate, DisplayRounded(values_.CouponRate, -3));
  SetBox(Box::PaymentFrequency, FormatInteger(values_.PaymentFrequency));
  SetBox(Box::MaturityDate, values_.MaturityText);
  SetBox(Box::MarketRate, DisplayRounded(values_.MarketRate, -3));
  values_.RecalculationEnabled = true;
  Recalculate();
}

void CalculatorSession::SaveSettings() {
  // The maturity text in force is always a date (a stored one that is not was replaced as it was
  // loaded); padded beyond what its line holds, it is stored as plainly as it can be written.
  if (values_.MaturityText.size() > MaturityTextLength)
    values_.MaturityText = FormatFullDate(values_.MaturityDate);
  // Where the platform keeps window positions to itself, the stored one stands for the next start.
  const WindowPosition position =
      view_.Position().value_or(WindowPosition{values_.WindowTop, values_.WindowLeft});
  const SettingsRecord record{
      position.Top,         position.Left,     values_.ParValue, values_.CouponRate, values_.PaymentFrequency,
      values_.MaturityText, values_.MarketRate};
  MakeSettingsFolder(settings_);
  const SettingsWrite written = WriteSettings(settings_.Path, record);
  if (written.Failure) view_.ShowError(*written.Failure, written.Detail);
}

void CalculatorSession::Recalculate() {
  if (!values_.RecalculationEnabled) return;
  const auto clampRate = [this](long double& rate, Box box) {
    if (!(rate >= 0)) {
      rate = 0;
      SetBox(box, "0");
    } else if (rate > 100) {
      rate = 100;
      SetBox(box, "100");
    }
  };
  clampRate(values_.CouponRate, Box::CouponRate);
  clampRate(values_.MarketRate, Box::MarketRate);

  const BondResults results =
      Value(BondInputs{values_.ParValue, values_.CouponRate, values_.PaymentFrequency, values_.MaturityDate,
                       values_.MarketRate, values_.ValuationDate});
  values_.CleanPrice = results.CleanPrice;
  values_.AccruedInterest = results.AccruedInterest;
  values_.DirtyPrice = results.DirtyPrice;
  SetBox(Box::CleanPrice, DisplayRounded(results.CleanPrice, 0));
  SetBox(Box::AccruedInterest, DisplayRounded(results.AccruedInterest, 0));
  SetBox(Box::DirtyPrice, DisplayRounded(results.DirtyPrice, 0));
}

void CalculatorSession::ParValueChanged() {
  RealChange(Box::ParValue, values_.ParValue, "Error in Bond Par Value.");
}

void CalculatorSession::CouponRateChanged() {
  RealChange(Box::CouponRate, values_.CouponRate, "Error in Coupon Rate");
}

void CalculatorSession::MarketRateChanged() {
  RealChange(Box::MarketRate, values_.MarketRate, "Error in Market Rate");
}

void CalculatorSession::RealChange(Box box, long double& value, const char* warning) {
  if (view_.GetBoxText(box).empty()) {
    SetBox(box, "0");
    view_.SelectAllText(box);
  }
  // The parser's value is kept even for a text it rejects: 12a counts as 12.
  const RealParse parsed = ParseReal(view_.GetBoxText(box));
  value = parsed.Value;
  if (parsed.ErrorPos != 0) {
    view_.ShowWarning(warning);
    view_.Beep();
  }
  if (!(value >= 0)) {
    value = 0;
    SetBox(box, "0");
    view_.SelectAllText(box);
  }
  Recalculate();
}

void CalculatorSession::PaymentFrequencyChanged() {
  if (view_.GetBoxText(Box::PaymentFrequency).empty()) {
    SetBox(Box::PaymentFrequency, "0");
    view_.SelectAllText(Box::PaymentFrequency);
  }
  const IntegerParse parsed = ParseInteger(view_.GetBoxText(Box::PaymentFrequency));
  values_.PaymentFrequency = parsed.Value;
  if (parsed.ErrorPos != 0) {
    view_.ShowWarning("Error in Payment Frequency");
    view_.Beep();
  }
  if (values_.PaymentFrequency < 0) {
    values_.PaymentFrequency = 0;
    SetBox(Box::PaymentFrequency, "0");
    view_.SelectAllText(Box::PaymentFrequency);
  } else if (values_.PaymentFrequency > 12) {
    values_.PaymentFrequency = 12;
    SetBox(Box::PaymentFrequency, "12");
    view_.SelectAllText(Box::PaymentFrequency);
  }
  Recalculate();
}

void CalculatorSession::MaturityDateChanged() {
  if (!values_.RecalculationEnabled) return;
  if (view_.GetBoxText(Box::MaturityDate).empty()) {
    SetBox(Box::MaturityDate, "Enter Date");
    view_.SelectAllText(Box::MaturityDate);
  }
  const std::string text = view_.GetBoxText(Box::MaturityDate);
  double date = 0;
  try {
    date = ParseDate(text, clock_.CurrentYear());
  } catch (const ConvertError&) {
    MarkDateUnusable("Unusable date: not a date in the form m/d/yy");
    return;
  }
  // A maturity in the past is unusable when typed (a stored one is used as it is).
  if (date < values_.ValuationDate) {
    MarkDateUnusable("Unusable date: it lies before today");
    return;
  }
  view_.SetBoxColor(Box::MaturityDate, BoxColor::White);
  view_.SetBoxDescription(Box::MaturityDate, "");
  values_.MaturityDate = date;
  values_.MaturityText = text;
  Recalculate();
}

// Red for the eye, and said in words for a screen reader.
void CalculatorSession::MarkDateUnusable(const std::string& reason) {
  view_.SetBoxColor(Box::MaturityDate, BoxColor::Red);
  view_.SetBoxDescription(Box::MaturityDate, reason);
}

void CalculatorSession::SetBox(Box box, const std::string& text) {
  if (view_.GetBoxText(box) == text) return;
  view_.SetBoxText(box, text);
  BoxChanged(box);
}

void CalculatorSession::BoxChanged(Box box) {
  switch (box) {
    case Box::ParValue:
      ParValueChanged();
      break;
    case Box::CouponRate:
      CouponRateChanged();
      break;
    case Box::PaymentFrequency:
      PaymentFrequencyChanged();
      break;
    case Box::MaturityDate:
      MaturityDateChanged();
      break;
    case Box::MarketRate:
      MarketRateChanged();
      break;
    case Box::CleanPrice:
    case Box::AccruedInterest:
    case Box::DirtyPrice:
      break;  // the results have no handlers
  }
}

}  // namespace parvion
