#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "CalculatorSession.h"
#include "FixedClock.h"
#include "FuzzCheck.h"
#include "MemoryView.h"
#include "NumberText.h"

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

constexpr std::array<Box, 5> Inputs = {Box::Edit1, Box::Edit2, Box::Edit9, Box::Edit6, Box::Edit7};

std::string Rounded(long double value, int digit) {
  return FormatDisplay(RoundToDigits(ToNearestDouble(value), digit));
}

class Harness {
 public:
  Harness() : path_("/tmp/parvion-fuzz-session-" + std::to_string(::getpid()) + ".fig") {
    std::remove(path_.c_str());
    Start();
  }
  ~Harness() { std::remove(path_.c_str()); }

  void Type(Box box, const std::string& text) {
    view_->texts[box] = text;
    const int warningsBefore = view_->warnings;
    view_->changes = 0;
    switch (box) {
      case Box::Edit1:
        session_->Edit1Change();
        break;
      case Box::Edit2:
        session_->Edit2Change();
        break;
      case Box::Edit9:
        session_->Edit9Change();
        break;
      case Box::Edit6:
        session_->Edit6Change();
        break;
      default:
        session_->Edit7Change();
        break;
    }
    // Each nested change sees corrected text: a handful of changes at most.
    FUZZ_CHECK(view_->changes <= 12);
    bool parseFails = false;
    if (box == Box::Edit9) {
      parseFails = !text.empty() && ParseInteger(text).ErrorPos != 0;
    } else if (box != Box::Edit6) {
      parseFails = !text.empty() && ParseReal(text).ErrorPos != 0;
    }
    FUZZ_CHECK(view_->warnings - warningsBefore == (parseFails ? 1 : 0));
    CheckAgreement();
  }

  // Close and start again on the same file: nothing the session held may be lost.
  void Restart() {
    session_->FormClose();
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
    session_ = std::make_unique<CalculatorSession>(*view_, path_, clock_);
    session_->FormCreate();
    session_->FormShow();
    CheckAgreement();
  }

  // The boxes show what the session holds, and the results are the session's last ones.
  void CheckAgreement() const {
    const SessionValues& v = session_->Values();
    const auto& t = view_->texts;
    FUZZ_CHECK(v.CalcEnabled);
    FUZZ_CHECK(t.at(Box::Edit3) == Rounded(v.CleanPrice, 0));
    FUZZ_CHECK(t.at(Box::Edit4) == Rounded(v.AccruedInterest, 0));
    FUZZ_CHECK(t.at(Box::Edit5) == Rounded(v.DirtyPrice, 0));
    FUZZ_CHECK(ParseReal(t.at(Box::Edit1)).Value == v.ParValue || t.at(Box::Edit1) == Rounded(v.ParValue, 0));
    FUZZ_CHECK(ParseReal(t.at(Box::Edit2)).Value == v.CouponRate ||
               t.at(Box::Edit2) == Rounded(v.CouponRate, -3));
    FUZZ_CHECK(ParseReal(t.at(Box::Edit7)).Value == v.MarketRate ||
               t.at(Box::Edit7) == Rounded(v.MarketRate, -3));
    FUZZ_CHECK(ParseInteger(t.at(Box::Edit9)).Value == v.PaymentFrequency ||
               t.at(Box::Edit9) == FormatInteger(v.PaymentFrequency));
    FUZZ_CHECK(v.CouponRate >= 0 && v.CouponRate <= 100 && v.MarketRate >= 0 && v.MarketRate <= 100);
    FUZZ_CHECK(v.PaymentFrequency >= 0 && v.PaymentFrequency <= 12);
    const auto color = view_->colors.find(Box::Edit6);
    if (color == view_->colors.end() || color->second == BoxColor::White) {
      bool parses = true;
      try {
        ParseDate(t.at(Box::Edit6), clock_.CurrentYear());
      } catch (const ConvertError&) {
        parses = false;
      }
      FUZZ_CHECK(parses);
    }
  }

  std::string path_;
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
