#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CalculatorSession.h"
#include "FixedClock.h"
#include "FuzzCheck.h"
#include "MemoryView.h"
#include "NumberText.h"
#include "ScratchFile.h"

using namespace parvion;

namespace {

class FuzzView final : public MemoryView {
 public:
  void SetBoxText(Box box, const std::string& text) override {
    MemoryView::SetBoxText(box, text);
    ++changes;
  }
  void ShowWarning(const std::string&) override { ++warnings; }
  void ShowError(const std::string&) override { ++errors; }

  int changes = 0;
  int warnings = 0;
  int errors = 0;
};

constexpr std::array<Box, 5> Inputs = {Box::ParValue, Box::CouponRate, Box::PaymentFrequency,
                                       Box::MaturityDate, Box::MarketRate};

std::string Rounded(long double value, int digit) {
  return FormatDisplay(RoundToDigits(ToNearestDouble(value), digit));
}

class Harness {
 public:
  Harness() { Start(); }

  void Type(Box box, const std::string& text) {
    view_->texts[box] = text;
    const int warningsBefore = view_->warnings;
    view_->changes = 0;
    session_->BoxChanged(box);
    // Each nested change sees corrected text: a handful of changes at most.
    FUZZ_CHECK(view_->changes <= 12);
    bool parseFails = false;
    if (box == Box::PaymentFrequency) {
      parseFails = !text.empty() && ParseInteger(text).ErrorPos != 0;
    } else if (box != Box::MaturityDate) {
      parseFails = !text.empty() && ParseReal(text).ErrorPos != 0;
    }
    FUZZ_CHECK(view_->warnings - warningsBefore == (parseFails ? 1 : 0));
    CheckAgreement();
  }

  // Close and start again on the same file: nothing the session held may be lost.
  void Restart() {
    session_->WindowClosing();
    const SessionValues before = session_->Values();
    FUZZ_CHECK(view_->errors == 0);
    Start();
    const SessionValues& after = session_->Values();
    FUZZ_CHECK(view_->errors == 0);
    FUZZ_CHECK(FormatFileReal(after.ParValue) == FormatFileReal(before.ParValue));
    FUZZ_CHECK(FormatFileReal(after.CouponRate) == FormatFileReal(before.CouponRate));
    FUZZ_CHECK(FormatFileReal(after.MarketRate) == FormatFileReal(before.MarketRate));
    FUZZ_CHECK(after.PaymentFrequency == before.PaymentFrequency);
    FUZZ_CHECK(after.MaturityText == before.MaturityText);
  }

 private:
  void Start() {
    session_.reset();
    view_ = std::make_unique<FuzzView>();
    session_ = std::make_unique<CalculatorSession>(*view_, file_.Path(), clock_);
    session_->WindowCreated();
    session_->WindowShown();
    CheckAgreement();
  }

  // The boxes show what the session holds, and the results are the session's last ones.
  void CheckAgreement() const {
    const SessionValues& v = session_->Values();
    const auto& t = view_->texts;
    FUZZ_CHECK(v.RecalculationEnabled);
    FUZZ_CHECK(t.at(Box::CleanPrice) == Rounded(v.CleanPrice, 0));
    FUZZ_CHECK(t.at(Box::AccruedInterest) == Rounded(v.AccruedInterest, 0));
    FUZZ_CHECK(t.at(Box::DirtyPrice) == Rounded(v.DirtyPrice, 0));
    FUZZ_CHECK(ParseReal(t.at(Box::ParValue)).Value == v.ParValue ||
               t.at(Box::ParValue) == Rounded(v.ParValue, 0));
    FUZZ_CHECK(ParseReal(t.at(Box::CouponRate)).Value == v.CouponRate ||
               t.at(Box::CouponRate) == Rounded(v.CouponRate, -3));
    FUZZ_CHECK(ParseReal(t.at(Box::MarketRate)).Value == v.MarketRate ||
               t.at(Box::MarketRate) == Rounded(v.MarketRate, -3));
    FUZZ_CHECK(ParseInteger(t.at(Box::PaymentFrequency)).Value == v.PaymentFrequency ||
               t.at(Box::PaymentFrequency) == FormatInteger(v.PaymentFrequency));
    FUZZ_CHECK(v.CouponRate >= 0 && v.CouponRate <= 100 && v.MarketRate >= 0 && v.MarketRate <= 100);
    FUZZ_CHECK(v.PaymentFrequency >= 0 && v.PaymentFrequency <= 12);
    const auto color = view_->colors.find(Box::MaturityDate);
    if (color == view_->colors.end() || color->second == BoxColor::White) {
      bool parses = true;
      try {
        ParseDate(t.at(Box::MaturityDate), clock_.CurrentYear());
      } catch (const ConvertError&) {
        parses = false;
      }
      FUZZ_CHECK(parses);
    }
  }

  ScratchFile file_{"parvion-fuzz-session"};
  FixedClock clock_;
  std::unique_ptr<FuzzView> view_;
  std::unique_ptr<CalculatorSession> session_;
};

}  // namespace

// Bytes as actions: type a text into a box, clear a box, or close and start again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness harness;
  std::size_t i = 0;
  const auto next = [&] { return i < size ? data[i++] : std::uint8_t{0}; };
  while (i < size) {
    const std::uint8_t action = next();
    switch (action % 7) {
      case 5:
        harness.Type(Inputs[next() % Inputs.size()], "");
        break;
      case 6:
        harness.Restart();
        break;
      default: {
        const std::size_t length = next() % 40;
        std::string text;
        while (text.size() < length && i < size) text += static_cast<char>(next());
        harness.Type(Inputs[action % 7], text);
        break;
      }
    }
  }
  return 0;
}
