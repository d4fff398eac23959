// SPDX-License-Identifier: MIT
#include <signal.h>
#include <sys/resource.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "CalculatorSession.h"
#include "FixedClock.h"
#include "FuzzCheck.h"
#include "MemoryView.h"
#include "NumberText.h"
#include "ScratchFolder.h"
#include "SettingsFile.h"
#include "ThisProgram.h"

using namespace parvion;

namespace {

class FuzzView final : public MemoryView {
 public:
  void SetBoxText(Box box, const std::string& text) override {
    MemoryView::SetBoxText(box, text);
    ++changes;
  }
  void ShowWarning(const std::string&) override { ++warnings; }
  void ShowError(const std::string& message, const std::string&) override {
    ++errors;
    lastError = message;
  }

  int changes = 0;
  int warnings = 0;
  int errors = 0;
  std::string lastError;
};

namespace fs = std::filesystem;

constexpr std::array<Box, 5> Inputs = {Box::ParValue, Box::CouponRate, Box::PaymentFrequency,
                                       Box::MaturityDate, Box::MarketRate};

std::string Rounded(long double value, int digit) {
  return FormatDisplay(RoundToDigits(ToNearestDouble(value), digit));
}

std::optional<std::string> Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ReadsCleanly(const std::optional<std::string>& contents) {
  SettingsRecord record;
  if (!contents) return true;
  const SettingsRead read = ParseSettings(*contents, record);
  return !read.Failure && !read.CutShort;
}

class Harness {
 public:
  Harness() : folder_(ScratchFolder("parvion-fuzz-session")), path_((folder_ / "parvion.fig").string()) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Start();
    saved_ = session_->Values();
  }
  ~Harness() {
    session_.reset();
    fs::remove_all(folder_);
  }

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

  // Close and start again on the same file: nothing the session held may be lost, and a file that
  // could not be read is kept whole beside the new one.
  void Restart() {
    const int errorsBefore = view_->errors;
    session_->WindowClosing();
    FUZZ_CHECK(view_->errors == errorsBefore);
    if (!ReadsCleanly(stored_)) kept_ = stored_;
    stored_ = Contents(path_);
    FUZZ_CHECK(stored_ && ReadsCleanly(stored_));
    storedIsLastSave_ = true;
    CheckFolder();
    saved_ = session_->Values();
    Start();
    FUZZ_CHECK(view_->errors == 0);
    CheckSameSettings(session_->Values(), saved_);
  }

  // A save that fails (a file-size limit, as a full disk) changes nothing on disk and leaves
  // nothing behind; the next start finds the settings of the last save that succeeded.
  void FailedRestart() {
    // The program's start-up setting, made here only: the fuzzer has its own use for the signal.
    struct sigaction fuzzers {};
    ::sigaction(SIGXFSZ, nullptr, &fuzzers);
    IgnoreFileSizeSignal();
    rlimit usual{};
    ::getrlimit(RLIMIT_FSIZE, &usual);
    const rlimit tight{16, usual.rlim_max};
    const int errorsBefore = view_->errors;
    ::setrlimit(RLIMIT_FSIZE, &tight);
    session_->WindowClosing();
    ::setrlimit(RLIMIT_FSIZE, &usual);
    ::sigaction(SIGXFSZ, &fuzzers, nullptr);
    FUZZ_CHECK(view_->errors == errorsBefore + 1 && view_->lastError == "Disk full");
    CheckFolder();
    Start();
    if (storedIsLastSave_) CheckSameSettings(session_->Values(), saved_);
  }

  // Someone changes the file while the program runs or between runs: one byte, a byte-order mark
  // before it, or other bytes altogether.
  void Damage(std::uint8_t kind, std::uint8_t where, std::uint8_t byte, const std::string& other) {
    std::string contents = stored_.value_or(other);
    if (kind % 3 == 0 && !contents.empty()) contents[where % contents.size()] = static_cast<char>(byte);
    if (kind % 3 == 1) contents = "\xEF\xBB\xBF" + contents;
    if (kind % 3 == 2) contents = other;
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << contents;
    stored_ = contents;
    storedIsLastSave_ = false;
  }

 private:
  static void CheckSameSettings(const SessionValues& after, const SessionValues& before) {
    FUZZ_CHECK(FormatFileReal(after.ParValue) == FormatFileReal(before.ParValue));
    FUZZ_CHECK(FormatFileReal(after.CouponRate) == FormatFileReal(before.CouponRate));
    FUZZ_CHECK(FormatFileReal(after.MarketRate) == FormatFileReal(before.MarketRate));
    FUZZ_CHECK(after.PaymentFrequency == before.PaymentFrequency);
    FUZZ_CHECK(after.MaturityText == before.MaturityText);
  }

  // The folder holds what the harness knows of, byte for byte, and nothing else.
  void CheckFolder() const {
    FUZZ_CHECK(Contents(path_) == stored_);
    FUZZ_CHECK(Contents(path_ + ".bad") == kept_);
    const auto entries = std::distance(fs::directory_iterator(folder_), fs::directory_iterator());
    FUZZ_CHECK(entries == (stored_ ? 1 : 0) + (kept_ ? 1 : 0));
  }

  void Start() {
    session_.reset();
    view_ = std::make_unique<FuzzView>();
    session_ = std::make_unique<CalculatorSession>(*view_, path_, clock_);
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

  fs::path folder_;
  std::string path_;
  std::optional<std::string> stored_;  // what the settings file holds; none before the first save
  std::optional<std::string> kept_;    // what parvion.fig.bad holds
  bool storedIsLastSave_ = true;       // the file is the last successful save's (or the defaults)
  SessionValues saved_;
  FixedClock clock_;
  std::unique_ptr<FuzzView> view_;
  std::unique_ptr<CalculatorSession> session_;
};

}  // namespace

// Bytes as actions: type a text into a box, clear a box, close and start again, close with a save
// that fails, or change the settings file behind the program's back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness harness;
  std::size_t i = 0;
  const auto next = [&] { return i < size ? data[i++] : std::uint8_t{0}; };
  const auto text = [&] {
    const std::size_t length = next() % 40;
    std::string bytes;
    while (bytes.size() < length && i < size) bytes += static_cast<char>(next());
    return bytes;
  };
  while (i < size) {
    const std::uint8_t action = next();
    switch (action % 9) {
      case 5:
        harness.Type(Inputs[next() % Inputs.size()], "");
        break;
      case 6:
        harness.Restart();
        break;
      case 7:
        harness.FailedRestart();
        break;
      case 8: {
        const std::uint8_t kind = next();
        const std::uint8_t where = next();
        const std::uint8_t byte = next();
        harness.Damage(kind, where, byte, text());
        break;
      }
      default:
        harness.Type(Inputs[action % 9], text());
        break;
    }
  }
  return 0;
}
