#include "CalculatorSession.h"

#include <algorithm>
#include <array>
#include <utility>

#include "NumberText.h"
#include "SettingsFile.h"
#include "Valuation.h"

namespace parvion {

namespace {

std::string DisplayRounded(long double value, int digit) {
  return FormatDisplay(RoundToDigits(ToNearestDouble(value), digit));
}

}  // namespace

CalculatorSession::CalculatorSession(View& view, std::string settingsPath, const Clock& clock)
    : view_(view), settingsPath_(std::move(settingsPath)), clock_(clock) {}

void CalculatorSession::FormCreate() {
  values_ = SessionValues{};
  values_.ValuationDate = clock_.Today();
  if (!Load()) return;
  view_.SetTop(values_.TopSetting);
  view_.SetLeft(values_.LeftSetting);
}

void CalculatorSession::FormShow() { readcfg(); }

void CalculatorSession::FormClose() { writecfg(); }

void CalculatorSession::readcfg() { Load(); }

bool CalculatorSession::Load() {
  bool succeeded = true;
  const SettingsRead read = ReadSettings(settingsPath_);
  const SettingsRecord& record = read.Record;
  // Only the fields the file held are applied, in file order.
  const int fields = read.FieldsRead;
  if (fields > 0) values_.TopSetting = record.TopSetting;
  if (fields > 1) values_.LeftSetting = record.LeftSetting;
  if (fields > 2) values_.ParValue = record.ParValue;
  if (fields > 3) values_.CouponRate = record.CouponRate;
  if (fields > 4) values_.PaymentFrequency = record.PaymentFrequency;
  if (fields > 5) values_.MaturityText = record.MaturityText;
  if (fields > 6) values_.MarketRate = record.MarketRate;
  // A failure is reported, and the refresh still runs, so that boxes, values and results agree.
  if (read.Failure) {
    view_.ShowError(*read.Failure);
    succeeded = false;
  }

  view_.SetTop(values_.TopSetting);
  view_.SetLeft(values_.LeftSetting);
  values_.CalcEnabled = false;
  try {
    values_.MaturityDate = ParseDate(values_.MaturityText, clock_.CurrentYear());
  } catch (const ConvertError& error) {
    view_.ShowError(error.what());
    succeeded = false;
    // The same date the next save would store in its place.
    values_.MaturityText = ReplacementMaturityText(clock_);
    values_.MaturityDate = ParseDate(values_.MaturityText, clock_.CurrentYear());
  }
  SetBox(Box::Edit1, DisplayRounded(values_.ParValue, 0));
  SetBox(Box::Edit2, DisplayRounded(values_.CouponRate, -3));
  SetBox(Box::Edit9, FormatInteger(values_.PaymentFrequency));
  SetBox(Box::Edit6, values_.MaturityText);
  SetBox(Box::Edit7, DisplayRounded(values_.MarketRate, -3));
  values_.CalcEnabled = true;
  calculate();
  return succeeded;
}

void CalculatorSession::writecfg() {
  const SettingsRecord record{
      view_.Top(),          view_.Left(),      values_.ParValue, values_.CouponRate, values_.PaymentFrequency,
      values_.MaturityText, values_.MarketRate};
  const SettingsWrite written = WriteSettings(settingsPath_, record, clock_);
  values_.MaturityText = written.MaturityText;
  if (written.MaturityDate) values_.MaturityDate = *written.MaturityDate;
  if (written.Failure) view_.ShowError(*written.Failure);
}

void CalculatorSession::calculate() {
  if (!values_.CalcEnabled) return;
  const auto clampRate = [this](long double& rate, Box box) {
    if (!(rate >= 0)) {
      rate = 0;
      SetBox(box, "0");
    } else if (rate > 100) {
      rate = 100;
      SetBox(box, "100");
    }
  };
  clampRate(values_.CouponRate, Box::Edit2);
  clampRate(values_.MarketRate, Box::Edit7);
  // Out-of-range frequencies a stored file could once leave behind unrefreshed; the refresh now
  // always brings them into 0..12, so this only guards.
  constexpr std::array<std::int32_t, 7> resetToTwo = {-1, -2, -3, -4, -5, -7, -13};
  if (std::find(resetToTwo.begin(), resetToTwo.end(), values_.PaymentFrequency) != resetToTwo.end()) {
    values_.PaymentFrequency = 2;
    SetBox(Box::Edit9, "2");
  }

  const BondResults results =
      Value(BondInputs{values_.ParValue, values_.CouponRate, values_.PaymentFrequency, values_.MaturityDate,
                       values_.MarketRate, values_.ValuationDate});
  values_.CleanPrice = results.CleanPrice;
  values_.AccruedInterest = results.AccruedInterest;
  values_.DirtyPrice = results.DirtyPrice;
  SetBox(Box::Edit3, DisplayRounded(results.CleanPrice, 0));
  SetBox(Box::Edit4, DisplayRounded(results.AccruedInterest, 0));
  SetBox(Box::Edit5, DisplayRounded(results.DirtyPrice, 0));
}

void CalculatorSession::Edit1Change() {
  RealChange(Box::Edit1, values_.ParValue, "Error in Bond Par Value.");
}

void CalculatorSession::Edit2Change() { RealChange(Box::Edit2, values_.CouponRate, "Error in Coupon Rate"); }

void CalculatorSession::Edit7Change() { RealChange(Box::Edit7, values_.MarketRate, "Error in Market Rate"); }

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
  calculate();
}

void CalculatorSession::Edit9Change() {
  if (view_.GetBoxText(Box::Edit9).empty()) {
    SetBox(Box::Edit9, "0");
    view_.SelectAllText(Box::Edit9);
  }
  const IntegerParse parsed = ParseInteger(view_.GetBoxText(Box::Edit9));
  values_.PaymentFrequency = parsed.Value;
  if (parsed.ErrorPos != 0) {
    view_.ShowWarning("Error in Payment Frequency");
    view_.Beep();
  }
  if (values_.PaymentFrequency < 0) {
    values_.PaymentFrequency = 0;
    SetBox(Box::Edit9, "0");
    view_.SelectAllText(Box::Edit9);
  } else if (values_.PaymentFrequency > 12) {
    values_.PaymentFrequency = 12;
    SetBox(Box::Edit9, "12");
    view_.SelectAllText(Box::Edit9);
  }
  calculate();
}

void CalculatorSession::Edit6Change() {
  if (!values_.CalcEnabled) return;
  if (view_.GetBoxText(Box::Edit6).empty()) {
    SetBox(Box::Edit6, "Enter Date");
    view_.SelectAllText(Box::Edit6);
  }
  const std::string text = view_.GetBoxText(Box::Edit6);
  double date = 0;
  try {
    date = ParseDate(text, clock_.CurrentYear());
  } catch (const ConvertError&) {
    view_.SetBoxColor(Box::Edit6, BoxColor::Red);
    return;
  }
  // A maturity in the past is unusable when typed (a stored one is used as it is).
  if (date < values_.ValuationDate) {
    view_.SetBoxColor(Box::Edit6, BoxColor::Red);
    return;
  }
  view_.SetBoxColor(Box::Edit6, BoxColor::White);
  values_.MaturityDate = date;
  values_.MaturityText = text;
  calculate();
}

void CalculatorSession::SetBox(Box box, const std::string& text) {
  if (view_.GetBoxText(box) == text) return;
  view_.SetBoxText(box, text);
  switch (box) {
    case Box::Edit1:
      Edit1Change();
      break;
    case Box::Edit2:
      Edit2Change();
      break;
    case Box::Edit9:
      Edit9Change();
      break;
    case Box::Edit6:
      Edit6Change();
      break;
    case Box::Edit7:
      Edit7Change();
      break;
    case Box::Edit3:
    case Box::Edit4:
    case Box::Edit5:
      break;  // the results have no handlers
  }
}

}  // namespace parvion
