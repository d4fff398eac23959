// SPDX-License-Identifier: MIT
#include "CalculatorSession.h"

#include <algorithm>
#include <utility>

#include "FixedText.h"
#include "NumberText.h"
#include "Pricing.h"
#include "SettingsFile.h"

namespace parvion {

namespace {

// The date 3653 days after today, which stands in for a maturity text that is no date.
std::string ReplacementMaturityText(const Clock& clock) { return FormatDate(clock.Today() + 3653); }

std::string DisplayRounded(long double value, int digit) {
  return FormatDisplay(RoundToDigits(ToNearestDouble(value), digit));
}

// The box that holds the input a refusal of the market's method names.
Box BoxOf(Input input) {
  switch (input) {
    case Input::Frequency:
      return Box::PaymentFrequency;
    case Input::Maturity:
      return Box::MaturityDate;
    default:
      return Box::MarketRate;
  }
}

SettingsRecord RecordOf(const SessionValues& values, const WindowPosition& position) {
  return SettingsRecord{.WindowTop = position.Top,
                        .WindowLeft = position.Left,
                        .ParValue = values.ParValue,
                        .CouponRate = values.CouponRate,
                        .PaymentFrequency = values.PaymentFrequency,
                        .MaturityText = values.MaturityText,
                        .MarketRate = values.MarketRate,
                        .MarketMethod = values.Pricing.Method == PricingMethod::Market,
                        .DayBasis = values.Pricing.Basis};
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
  SettingsRecord record = RecordOf(values_, WindowPosition{values_.WindowTop, values_.WindowLeft});
  // A user with no file of their own yet starts from the site's.
  const SettingsRead read = ReadSettings(settings_, record);
  values_.WindowTop = record.WindowTop;
  values_.WindowLeft = record.WindowLeft;
  values_.ParValue = record.ParValue;
  values_.CouponRate = record.CouponRate;
  values_.PaymentFrequency = record.PaymentFrequency;
  values_.MaturityText = record.MaturityText;
  values_.MarketRate = record.MarketRate;
  values_.Pricing =
      PricingChoice{record.MarketMethod ? PricingMethod::Market : PricingMethod::Estimate, record.DayBasis};
  ShowPricing();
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
  const SettingsWrite written = WriteSettings(settings_, RecordOf(values_, position));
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

  PricingRequest request{.Bond = {.ParValue = values_.ParValue,
                                  .CouponRate = values_.CouponRate,
                                  .Frequency = values_.PaymentFrequency,
                                  .MaturityDate = values_.MaturityDate},
                         .Given = {.Kind = QuoteKind::MarketRate, .Value = values_.MarketRate},
                         .Choice = {.Method = PricingMethod::Estimate},
                         .ValuationDate = values_.ValuationDate};
  // The estimate prices every bond the window holds: it refuses only what the window never asks.
  const Result<Pricing> estimate = PriceBond(request);
  estimate_ = estimate.Value ? estimate.Value->Prices : BondResults{};
  if (values_.Pricing.Method == PricingMethod::Market) {
    request.Choice = values_.Pricing;
    ShowMarketResults(PriceBond(request));
  } else {
    ClearMarketRefusal();
    ShowResults(estimate_.CleanPrice, estimate_.AccruedInterest, estimate_.DirtyPrice);
  }
  view_.ResultsShown();
}

void CalculatorSession::ShowResults(long double clean, long double accrued, long double dirty) {
  values_.CleanPrice = clean;
  values_.AccruedInterest = accrued;
  values_.DirtyPrice = dirty;
  SetBox(Box::CleanPrice, DisplayRounded(clean, 0));
  SetBox(Box::AccruedInterest, DisplayRounded(accrued, 0));
  SetBox(Box::DirtyPrice, DisplayRounded(dirty, 0));
}

// The market's figures valued as of today. A bond the method refuses marks the box at fault, as an
// unusable date is marked, and empties the results: figures of other inputs, or of the other method,
// never stand under this method's caption.
void CalculatorSession::ShowMarketResults(const Result<Pricing>& priced) {
  if (!priced.Value) {
    marketRefusal_ = priced.Refused.Reason;
    MarkMarketRefusal(BoxOf(priced.Refused.Failed), "Unusable under Market Convention: " + *marketRefusal_);
    for (const Box box : ResultBoxes) SetBox(box, "");
    return;
  }
  marketRefusal_.reset();
  ClearMarketRefusal();
  const BondResults& prices = priced.Value->Prices;
  ShowResults(prices.CleanPrice, prices.AccruedInterest, prices.DirtyPrice);
}

void CalculatorSession::MarkMarketRefusal(Box box, const std::string& reason) {
  if (marketRefusedBox_ != box) ClearMarketRefusal();
  marketRefusedBox_ = box;
  view_.SetBoxColor(box, BoxColor::Red);
  view_.SetBoxDescription(box, reason);
}

void CalculatorSession::ClearMarketRefusal() {
  if (!marketRefusedBox_) return;
  view_.SetBoxColor(*marketRefusedBox_, BoxColor::White);
  view_.SetBoxDescription(*marketRefusedBox_, "");
  marketRefusedBox_.reset();
}

void CalculatorSession::MarketMethodChosen(bool market) {
  values_.Pricing.Method = market ? PricingMethod::Market : PricingMethod::Estimate;
  ShowPricing();
  Recalculate();
}

void CalculatorSession::DayBasisChosen(DayBasis basis) {
  values_.Pricing.Basis = basis;
  ShowPricing();
  Recalculate();
}

void CalculatorSession::ShowPricing() {
  view_.ShowPricing(values_.Pricing, values_.Pricing.Method == PricingMethod::Market ? MethodName() : "");
}

std::string CalculatorSession::MethodName() const {
  const PricingChoice& pricing = values_.Pricing;
  return pricing.Method == PricingMethod::Market ? "Market, " + std::string(RowOf(pricing.Basis).Caption)
                                                 : "Calculator's Estimate";
}

std::string CalculatorSession::ResultDescription(Box box) const {
  return MethodName() + ": " + ResultHoverText(box, ", ");
}

std::string CalculatorSession::ResultHoverText(Box box, std::string_view separator) const {
  const auto pick = [box](long double clean, long double accrued, long double dirty) {
    return box == Box::CleanPrice ? clean : box == Box::AccruedInterest ? accrued : dirty;
  };
  const long double shown = pick(values_.CleanPrice, values_.AccruedInterest, values_.DirtyPrice);
  if (values_.Pricing.Method != PricingMethod::Market) return FormatFixed(shown, 2);
  const std::string estimate =
      FormatFixed(pick(estimate_.CleanPrice, estimate_.AccruedInterest, estimate_.DirtyPrice), 2);
  const std::string then(separator);
  if (marketRefusal_)
    return "no market figure: " + *marketRefusal_ + then + "estimate " + GroupThousands(estimate);
  const std::string market = FormatFixed(shown, 2);
  // The difference of the two figures as shown, so that it is what the eye subtracts.
  const long double difference = ParseReal(market).Value - ParseReal(estimate).Value;
  const std::string sign = difference > 0 ? "+" : "";
  return "market " + GroupThousands(market) + then + "estimate " + GroupThousands(estimate) + then +
         "difference " + sign + GroupThousands(FormatFixed(difference, 2));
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
  if (marketRefusedBox_ == Box::MaturityDate) marketRefusedBox_.reset();
  view_.SetBoxColor(Box::MaturityDate, BoxColor::White);
  view_.SetBoxDescription(Box::MaturityDate, "");
  values_.MaturityDate = date;
  values_.MaturityText = text;
  Recalculate();
}

// Red for the eye, and said in words for a screen reader.
void CalculatorSession::MarkDateUnusable(const std::string& reason) {
  if (marketRefusedBox_ == Box::MaturityDate) marketRefusedBox_.reset();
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
