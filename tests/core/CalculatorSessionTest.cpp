// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BoxChangeRows.h"
#include "CalculatorSession.h"
#include "FixedClock.h"
#include "FixedText.h"
#include "MemoryView.h"
#include "NumberText.h"
#include "SettingsFile.h"
#include "TemporaryFolder.h"

namespace parvion {

// A failure names its row: some texts run to 10,000 characters.
void PrintTo(const BoxChangeRow& row, std::ostream* out) { *out << row.name; }

namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// Logs every call the session makes, in order.
class RecordingView final : public MemoryView {
 public:
  void SetBoxText(Box box, const std::string& text) override {
    MemoryView::SetBoxText(box, text);
    log.push_back("set " + std::string(ToString(box)) + " " + text);
  }
  void SelectAllText(Box box) override { log.push_back("select " + std::string(ToString(box))); }
  void SetBoxColor(Box box, BoxColor color) override {
    MemoryView::SetBoxColor(box, color);
    log.push_back("color " + std::string(ToString(box)) + (color == BoxColor::Red ? " red" : " white"));
  }
  void ShowWarning(const std::string& message) override { log.push_back("warning " + message); }
  void Beep() override { log.push_back("beep"); }
  void ShowError(const std::string& message, const std::string& detail) override {
    log.push_back("error " + message);
    details.push_back(detail);
  }

  Log log;
  Log details;  // of each error shown
};

std::string StoredFile(const std::string& par, const std::string& coupon, const std::string& frequency,
                       const std::string& maturity) {
  return "10\r\n10\r\n" + par + "\r\n" + coupon + "\r\n" + frequency + "\r\n" + maturity + "\r\n4.68\r\n";
}

class SessionTest : public testing::Test {
 protected:
  SessionTest() : path_((folder_ / "parvion.fig").string()) {}

  void Store(const std::string& contents) const { std::ofstream(path_, std::ios::binary) << contents; }
  std::string Stored() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // What the window does at start-up: create, then show.
  void Start() {
    session_.WindowCreated();
    session_.WindowShown();
  }

  // The user replaces a box's text; the window reports the change.
  void Type(Box box, const std::string& text) {
    view_.texts[box] = text;
    session_.BoxChanged(box);
  }

  std::vector<std::string> Results() const {
    return {view_.texts.at(Box::CleanPrice), view_.texts.at(Box::AccruedInterest),
            view_.texts.at(Box::DirtyPrice)};
  }
  std::vector<std::string> Inputs() const {
    return {view_.texts.at(Box::ParValue), view_.texts.at(Box::CouponRate),
            view_.texts.at(Box::PaymentFrequency), view_.texts.at(Box::MaturityDate),
            view_.texts.at(Box::MarketRate)};
  }

  TemporaryFolder folder_;
  std::string path_;
  FixedClock clock_;
  RecordingView view_;
  CalculatorSession session_{view_, path_, clock_};
};

TEST_F(SessionTest, StartsWithDefaultsWithoutASettingsFile) {
  Start();
  EXPECT_EQ(Inputs(), DefaultInputs);
  EXPECT_EQ(Results(), DefaultResults);
  EXPECT_EQ(view_.top, 10);
  EXPECT_EQ(view_.left, 10);
  for (const std::string& entry : view_.log) EXPECT_EQ(entry.find("error"), std::string::npos) << entry;
  EXPECT_EQ(view_.colors.count(Box::MaturityDate), 0U) << "a refresh leaves the date box's colour alone";
  EXPECT_EQ(session_.Values().ValuationDate, 45658);
  EXPECT_TRUE(session_.Values().RecalculationEnabled);
}

class SessionBoxChange : public SessionTest, public testing::WithParamInterface<BoxChangeRow> {};

TEST_P(SessionBoxChange, CorrectsWarnsAndRecalculates) {
  Store(WorkedExampleFile);
  Start();
  ASSERT_EQ(Results(), WorkedExampleResults);
  view_.log.clear();
  const BoxChangeRow& row = GetParam();
  Type(row.box, row.text);
  if (row.calls) {
    EXPECT_EQ(view_.log, *row.calls);
  }
  const auto warnings = std::count_if(view_.log.begin(), view_.log.end(),
                                      [](const std::string& call) { return call.rfind("warning ", 0) == 0; });
  EXPECT_EQ(warnings, row.warned ? 1 : 0);
  EXPECT_EQ(view_.texts.at(row.box), row.shown);
  const auto color = view_.colors.find(row.box);
  EXPECT_EQ(color != view_.colors.end() && color->second == BoxColor::Red, row.red);
  EXPECT_EQ(Results(), row.results);
}

// Row names as GoogleTest takes them: letters, digits and underscores.
std::string TestName(const char* name) {
  std::string result(name);
  std::replace_if(
      result.begin(), result.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; },
      '_');
  return result;
}

INSTANTIATE_TEST_SUITE_P(Table, SessionBoxChange, testing::ValuesIn(BoxChangeRows),
                         [](const auto& row) { return TestName(row.param.name); });

TEST_F(SessionTest, UnusableDateKeepsTheMaturityInForce) {
  Store(WorkedExampleFile);
  Start();
  Type(Box::MaturityDate, "12/31/24");
  Type(Box::ParValue, "1500");
  EXPECT_EQ(Results(), (std::vector<std::string>{"1541", "33", "1574"}));
  EXPECT_EQ(session_.Values().MaturityText, "8/1/2030");
  EXPECT_EQ(view_.texts.at(Box::MaturityDate), "12/31/24");
}

// The red box is told in words as well, for a screen reader; a usable date clears them.
TEST_F(SessionTest, UnusableDateIsDescribed) {
  Store(WorkedExampleFile);
  Start();
  const struct {
    const char* typed;
    const char* description;
  } rows[] = {
      {"1/1/20", "Unusable date: it lies before today"},
      {"1/1/35", ""},
      {"1/1/x", "Unusable date: not a date in the form m/d/yy"},
      {"", "Unusable date: not a date in the form m/d/yy"},  // shows "Enter Date"
  };
  for (const auto& row : rows) {
    Type(Box::MaturityDate, row.typed);
    EXPECT_EQ(view_.descriptions[Box::MaturityDate], row.description) << "typed '" << row.typed << "'";
  }
}

TEST_F(SessionTest, TypedDateIsKeptAsTyped) {
  Store(WorkedExampleFile);
  Start();
  Type(Box::MaturityDate, " 1/1/35 ");
  EXPECT_EQ(session_.Values().MaturityText, " 1/1/35 ");
  EXPECT_EQ(view_.colors.at(Box::MaturityDate), BoxColor::White);
}

// The boxes show stored values rounded; the session keeps them as stored and prices with them.
TEST_F(SessionTest, StoredValuesStayUnroundedAfterStartUp) {
  Store(StoredFile("1000.4", "5.2549", "2", "8/1/2030"));
  session_.WindowCreated();
  EXPECT_EQ(session_.Values().ParValue, 1000) << "the first refresh passes the value through its box";
  EXPECT_EQ(session_.Values().CouponRate, 5.255L) << "rates pass through their boxes to three decimals";
  session_.WindowShown();
  EXPECT_EQ(Inputs(), (std::vector<std::string>{"1000", "5.255", "2", "8/1/2030", "4.68"}));
  EXPECT_EQ(session_.Values().ParValue, 1000.4L);
  EXPECT_EQ(session_.Values().CouponRate, 5.2549L);
  EXPECT_EQ(Results(), (std::vector<std::string>{"1028", "22", "1050"}));
}

struct StoredFrequencyCase {
  const char* name;
  const char* stored;
  const char* shown;
  std::int32_t frequency;
};
void PrintTo(const StoredFrequencyCase& row, std::ostream* out) { *out << row.name; }

class SessionStoredFrequency : public SessionTest, public testing::WithParamInterface<StoredFrequencyCase> {};

TEST_P(SessionStoredFrequency, IsBroughtIntoRange) {
  const StoredFrequencyCase& c = GetParam();
  Store(StoredFile("1000", "5.25", c.stored, "8/1/2030"));
  Start();
  EXPECT_EQ(view_.texts.at(Box::PaymentFrequency), c.shown);
  EXPECT_EQ(session_.Values().PaymentFrequency, c.frequency);
}

INSTANTIATE_TEST_SUITE_P(Table, SessionStoredFrequency,
                         testing::Values(StoredFrequencyCase{"above_12", "20", "12", 12},
                                         StoredFrequencyCase{"negative", "-3", "0", 0},
                                         StoredFrequencyCase{"hexadecimal", "$C", "12", 12}),
                         [](const auto& row) { return std::string(row.param.name); });

// Reported at both loads; then the date the next save would store is put in force, so that
// the boxes, the values and the results agree and typing recalculates.
TEST_F(SessionTest, UnreadableStoredDateIsReportedAndReplaced) {
  Store(StoredFile("1000", "5.25", "2", "abc"));
  Start();
  Log errors;
  for (const std::string& entry : view_.log) {
    if (entry.rfind("error", 0) == 0) errors.push_back(entry);
  }
  EXPECT_EQ(errors, (Log{"error 'abc' is not a valid date", "error 'abc' is not a valid date"}));
  EXPECT_EQ(session_.Values().MaturityText, "1/2/35");
  EXPECT_EQ(view_.texts.at(Box::MaturityDate), "1/2/35");
  EXPECT_EQ(Inputs(), (std::vector<std::string>{"1000", "5.25", "2", "1/2/35", "4.68"}));
  EXPECT_EQ(Results(), (std::vector<std::string>{"1045", "26", "1071"}));
  Type(Box::ParValue, "2000");
  EXPECT_EQ(Results(), (std::vector<std::string>{"2090", "52", "2143"}));
}

// The fields before a bad one apply, the window moves, and the rest stay at their defaults.
TEST_F(SessionTest, ReadFailureStillRefreshesTheBoxes) {
  Store("50\r\n60\r\n1,000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
  Start();
  Log errors;
  for (const std::string& entry : view_.log) {
    if (entry.rfind("error", 0) == 0) errors.push_back(entry);
  }
  EXPECT_EQ(errors, (Log{"error Invalid numeric input", "error Invalid numeric input"}));
  EXPECT_EQ(view_.top, 50);
  EXPECT_EQ(view_.left, 60);
  EXPECT_EQ(Inputs(), DefaultInputs);
  EXPECT_EQ(session_.Values().MaturityDate, ParseDate("8/1/2015", 2025));
  EXPECT_EQ(Results(), DefaultResults);
}

TEST_F(SessionTest, SaveAndLoadRestoreTheValuesUnrounded) {
  Store(WorkedExampleFile);
  Start();
  Type(Box::ParValue, "1234.5678");
  Type(Box::CouponRate, "6.1255");
  Type(Box::PaymentFrequency, "4");
  Type(Box::MaturityDate, "3/15/35");
  Type(Box::MarketRate, "3.3");
  view_.top = 123;
  view_.left = 45;
  session_.WindowClosing();
  const SessionValues saved = session_.Values();

  RecordingView view;
  CalculatorSession next(view, path_, clock_);
  next.WindowCreated();
  next.WindowShown();
  const SessionValues& loaded = next.Values();
  EXPECT_EQ(loaded.ParValue, saved.ParValue);
  EXPECT_EQ(loaded.CouponRate, saved.CouponRate);
  EXPECT_EQ(loaded.PaymentFrequency, 4);
  EXPECT_EQ(loaded.MaturityText, "3/15/35");
  EXPECT_EQ(loaded.MarketRate, saved.MarketRate);
  EXPECT_EQ(loaded.DirtyPrice, saved.DirtyPrice);
  EXPECT_EQ(view.top, 123);
  EXPECT_EQ(view.left, 45);
  EXPECT_EQ(view.texts.at(Box::CouponRate), "6.125");
}

// Where the platform keeps window positions to itself (Wayland), the stored position is saved back.
TEST_F(SessionTest, UnknownWindowPositionKeepsTheStoredOne) {
  Store("300\r\n400\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
  view_.positionKnown = false;
  Start();
  session_.WindowClosing();
  EXPECT_EQ(Stored().substr(0, 10), "300\r\n400\r\n");
}

// Line 6 of the file holds the maturity in force: a typed date as it was typed, the date ten years
// ahead for a stored text that is no date, and a date padded beyond its line written plainly.
TEST_F(SessionTest, SaveStoresTheMaturityInForce) {
  const struct {
    std::string stored;
    std::string typed;  // none when empty
    std::string saved;
  } cases[] = {
      {"8/1/2030", " 1/1/35 ", " 1/1/35 "},
      {"abc", "", "1/2/35"},  // 3653 days after 1 January 2025
      {"8/1/2030", std::string(5000, ' ') + "8/1/2080", "8/1/2080"},
  };
  for (const auto& c : cases) {
    Store(StoredFile("1000", "5.25", "2", c.stored));
    Start();
    if (!c.typed.empty()) Type(Box::MaturityDate, c.typed);
    session_.WindowClosing();
    SettingsRecord stored;
    const SettingsRead read = ReadSettings(path_, stored);
    EXPECT_FALSE(read.Failure) << *read.Failure;
    EXPECT_EQ(stored.MaturityText, c.saved)
        << "stored '" << c.stored << "', typed '" << c.typed.substr(0, 20);
  }
}

TEST_F(SessionTest, FailedSaveIsReported) {
  Start();
  fs::create_directory(path_);
  view_.log.clear();
  session_.WindowClosing();
  EXPECT_EQ(view_.log, (Log{"error File access denied"}));
}

// Beside its message, a settings failure names the file and the step that failed.
TEST_F(SessionTest, SettingsFailuresNameTheFileAndTheStep) {
  Store("50\r\n60\r\n1,000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n");
  Start();
  fs::remove(path_);
  fs::create_directory(path_);
  session_.WindowClosing();
  const std::string unreadable = "Reading " + path_ + ": value 3 of 7 cannot be read";
  EXPECT_EQ(view_.details,
            (Log{unreadable, unreadable, "Opening " + path_ + " for writing: Is a directory"}));
}

// Every nested change sees corrected text and sets nothing further that differs.
// Figures of one method are never shown under the other's caption: where the market's method
// refuses the bond as it is chosen, the boxes are emptied, and the hover tells why beside the
// estimate's figure. Once the bond is one it prices, its figures and the side by side show.
TEST_F(SessionTest, MarketMethodChosenForABondItRefuses) {
  Store(WorkedExampleFile);
  Start();
  Type(Box::PaymentFrequency, "5");
  ASSERT_EQ(Results(), std::vector<std::string>({"1027", "1", "1028"}));  // the estimate takes 5 a year
  session_.MarketMethodChosen(true);
  EXPECT_EQ(view_.caption, "Market, Actual/Actual");
  EXPECT_EQ(Results(), std::vector<std::string>({"", "", ""}));
  EXPECT_EQ(view_.colors.at(Box::PaymentFrequency), BoxColor::Red);
  EXPECT_EQ(session_.ResultHoverText(Box::CleanPrice),
            "no market figure: 5 coupons a year do not fall a whole number of months apart: the market's "
            "method takes 1, 2, 3, 4, 6 or 12, or 0 for a zero-coupon bond · estimate " +
                FormatFixed(session_.Values().CleanPrice, 2).insert(1, ","));
  Type(Box::PaymentFrequency, "2");
  EXPECT_EQ(view_.colors.at(Box::PaymentFrequency), BoxColor::White);
  EXPECT_EQ(view_.descriptions.at(Box::PaymentFrequency), "");
  // parvion-price --method market on the worked bond: 1027.69, 21.83, 1049.51; the estimate's 1027.36.
  EXPECT_EQ(Results(), std::vector<std::string>({"1028", "22", "1050"}));
  EXPECT_EQ(session_.ResultHoverText(Box::CleanPrice),
            "market 1,027.69 · estimate 1,027.36 · difference +0.33");
  // What a screen reader says of the result: the method, and the same figures.
  EXPECT_EQ(session_.ResultDescription(Box::CleanPrice),
            "Market, Actual/Actual: market 1,027.69, estimate 1,027.36, difference +0.33");
  EXPECT_EQ(session_.ResultHoverText(Box::AccruedInterest),
            "market 21.83 · estimate 22.06 · difference -0.23");
  session_.MarketMethodChosen(false);
  EXPECT_EQ(view_.caption, "");
  EXPECT_EQ(Results(), WorkedExampleResults);
  EXPECT_EQ(session_.ResultHoverText(Box::CleanPrice), "1027.36");
  EXPECT_EQ(session_.ResultDescription(Box::CleanPrice), "Calculator's Estimate: 1027.36");
}

TEST_F(SessionTest, NestedChangesStayFew) {
  Store(WorkedExampleFile);
  Start();
  const std::vector<std::pair<Box, std::string>> worst = {{Box::ParValue, ""},
                                                          {Box::ParValue, "-5"},
                                                          {Box::CouponRate, "-1e9"},
                                                          {Box::CouponRate, "1e9"},
                                                          {Box::MarketRate, ""},
                                                          {Box::MarketRate, "500"},
                                                          {Box::PaymentFrequency, ""},
                                                          {Box::PaymentFrequency, "$FFFFFFFF"},
                                                          {Box::PaymentFrequency, "999"},
                                                          {Box::MaturityDate, ""},
                                                          {Box::MaturityDate, "x"},
                                                          {Box::MaturityDate, "2/2/40"}};
  for (const auto& [box, text] : worst) {
    view_.log.clear();
    Type(box, text);
    EXPECT_LE(view_.log.size(), 8U) << ToString(box) << " '" << text << "'";
  }
}

}  // namespace
}  // namespace parvion
