// SPDX-License-Identifier: MIT
#include "CsvPricer.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "CsvRecordReader.h"
#include "FixedText.h"
#include "MessageText.h"

namespace parvion {

namespace {

constexpr std::size_t ChunkSize = 1 << 16;
constexpr int PriceDigits = 2;
constexpr int RateDigits = 6;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t FieldCount = 12;

std::size_t Index(Field field) { return static_cast<std::size_t>(field); }

char Lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A header name without a byte-order mark or surrounding spaces.
std::string_view Trimmed(std::string_view name) {
  if (name.starts_with(ByteOrderMark)) name.remove_prefix(ByteOrderMark.size());
  const std::size_t first = name.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view()
                                         : name.substr(first, name.find_last_not_of(' ') + 1 - first);
}

// A header name as it is matched: trimmed, in lower case.
std::string Matched(std::string_view name) {
  std::string lowered(Trimmed(name));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lowered);
  return lowered;
}

// Whether a field names the column `matched` (a Matched name); asked of every row, so it copies nothing.
bool Names(std::string_view field, std::string_view matched) {
  const std::string_view name = Trimmed(field);
  return name.size() == matched.size() && std::equal(name.begin(), name.end(), matched.begin(),
                                                     [](char a, char b) { return Lowered(a) == b; });
}

struct InputColumn {
  std::string_view Name;
  Field Input;
  bool Required;
};
constexpr InputColumn InputColumns[] = {{"par", Field::Par, true},
                                        {"coupon", Field::Coupon, true},
                                        {"frequency", Field::Frequency, true},
                                        {"maturity", Field::Maturity, true},
                                        {"as_of", Field::AsOf, false},
                                        {"method", Field::Method, false},
                                        {"basis", Field::Basis, false},
                                        {"issue", Field::Issue, false},
                                        {"first_coupon", Field::FirstCoupon, false},
                                        {"last_coupon", Field::LastCoupon, false},
                                        {"redemption", Field::Redemption, false}};

// The columns the program writes.
enum class Result { Clean, Accrued, Dirty, Market, Duration, Modified, Convexity, Error };
constexpr std::string_view ResultName(Result result) {
  constexpr std::array<std::string_view, 8> Names{"clean",    "accrued",  "dirty",     "market",
                                                  "duration", "modified", "convexity", "error"};
  return Names[static_cast<std::size_t>(result)];
}

// What each column of a header is.
struct Layout {
  Quote Given = Quote::MarketRate;
  std::array<std::optional<std::size_t>, FieldCount> Inputs{};  // where each input is
  std::vector<std::optional<Result>> Written;                   // per column: the result replacing it
  std::vector<Result> Appended;                                 // results after the last column
  std::optional<std::size_t> Id;                                // the column that names a row
};

Layout ReadLayout(const std::vector<std::string>& names, const CsvSettings& settings,
                  std::vector<std::string>& problems) {
  Layout layout;
  std::vector<std::string> matched(names.size());
  std::transform(names.begin(), names.end(), matched.begin(),
                 [](const std::string& name) { return Matched(name); });
  const auto columnsNamed = [&matched](std::string_view name) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < matched.size(); ++i) {
      if (matched[i] == name) columns.push_back(i);
    }
    return columns;
  };
  // A name given twice leaves it open which column is meant.
  const auto single = [&](std::string_view name) -> std::optional<std::size_t> {
    const std::vector<std::size_t> columns = columnsNamed(name);
    if (columns.size() > 1) problems.push_back(names[columns[1]] + ": appears twice");
    return columns.empty() ? std::nullopt : std::optional(columns.front());
  };

  for (const InputColumn& column : InputColumns) layout.Inputs[Index(column.Input)] = single(column.Name);
  const std::optional<std::size_t> market = single("market");
  const std::optional<std::size_t> clean = single("clean");
  const std::optional<std::size_t> dirty = single("dirty");
  for (const InputColumn& column : InputColumns) {
    if (column.Required && !layout.Inputs[Index(column.Input)]) {
      problems.push_back(std::string(column.Name) + ": the header has no such column");
    }
  }
  // With a market column the prices are results, so a file of results can be priced again.
  std::vector<Result> results{Result::Clean, Result::Accrued, Result::Dirty};
  if (market) {
    layout.Inputs[Index(Field::Quote)] = market;
  } else if (clean && dirty) {
    problems.push_back(names[*dirty] + ": give one of clean and dirty, or a market column");
  } else if (clean || dirty) {
    layout.Given = clean ? Quote::CleanPrice : Quote::DirtyPrice;
    layout.Inputs[Index(Field::Quote)] = clean ? clean : dirty;
    results = {Result::Market};
  } else {
    problems.emplace_back("market: the header has no market, clean or dirty column");
  }
  if (settings.IdColumn.empty()) {
    // Only a name in the messages: a file with two id columns stays as readable as before.
    if (const std::vector<std::size_t> ids = columnsNamed("id"); !ids.empty()) layout.Id = ids.front();
  } else if (!(layout.Id = single(Matched(settings.IdColumn)))) {
    problems.push_back(settings.IdColumn + ": the header has no such column, which --id-column names");
  }
  if (settings.Choice.Risk) {
    for (const Result figure : {Result::Duration, Result::Modified, Result::Convexity})
      results.push_back(figure);
  }
  results.push_back(Result::Error);

  layout.Written.resize(names.size());
  for (const Result result : results) {
    if (const auto column = single(ResultName(result))) {
      layout.Written[*column] = result;
    } else {
      layout.Appended.push_back(result);
    }
  }
  return layout;
}

class CsvPricer {
 public:
  CsvPricer(std::istream& in, std::ostream& out, std::ostream& errors, const CsvSettings& settings)
      : reader_(in, [this] { Flush(); }), out_(out), errors_(errors), settings_(settings) {
    output_.reserve(2 * ChunkSize);
  }

  CsvSummary Run() {
    if (!settings_.Columns.empty()) UseHeader(settings_.Columns, 0);
    while (!stopped() && reader_.Next(record_)) {
      if (!headerRead_) {
        lineEnd_ = record_.EndsInCarriageReturn ? "\r\n" : "\n";
        Header();
      } else {
        if (headerPending_) {
          lineEnd_ = record_.EndsInCarriageReturn ? "\r\n" : "\n";
          WriteHeader();
        }
        if (!RepeatsColumns()) Row();
      }
    }
    summary_.ReadFailure = reader_.ReadFailure();
    Flush();
    return summary_;
  }

 private:
  bool stopped() const { return summary_.Stopped || summary_.OutputFailed; }

  void Header() {
    std::vector<std::string> names(record_.Fields.begin(),
                                   record_.Fields.begin() + static_cast<std::ptrdiff_t>(record_.Count));
    if (!record_.QuoteFault.empty()) {
      Report(record_.Line, record_.QuoteFault);
      summary_.Stopped = true;
      return;
    }
    UseHeader(std::move(names), record_.Line);
    if (headerPending_) WriteHeader();
  }

  // Engines that hand each file or partition over whole send its header line too: with the
  // columns named by the command, a line of just those names is a header, not a bond.
  bool RepeatsColumns() const {
    if (settings_.Columns.empty() || !record_.QuoteFault.empty() || record_.Count != names_.size())
      return false;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (!Names(record_.Fields[i], matchedNames_[i])) return false;
    }
    return true;
  }

  void UseHeader(std::vector<std::string> names, std::int64_t line) {
    std::vector<std::string> problems;
    layout_ = ReadLayout(names, settings_, problems);
    if (!problems.empty()) {
      for (const std::string& problem : problems) Report(line, problem);
      summary_.Stopped = true;
      return;
    }
    names_ = std::move(names);
    matchedNames_.resize(names_.size());
    std::transform(names_.begin(), names_.end(), matchedNames_.begin(), Matched);
    headerRead_ = true;
    headerPending_ = settings_.WriteHeader;
    reader_.ExpectWidth(names_.size());
    priceDigits_ = settings_.Digits.value_or(PriceDigits);
    rateDigits_ = settings_.Digits.value_or(RateDigits);
  }

  void WriteHeader() {
    headerPending_ = false;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (i > 0) output_ += ',';
      AppendField(names_[i]);
    }
    for (const Result result : layout_.Appended) {
      output_ += ',';
      output_ += ResultName(result);
    }
    output_ += lineEnd_;
  }

  void Row() {
    ++summary_.Rows;
    reason_.clear();
    answer_ = Answer{};
    const std::size_t width = names_.size();
    if (!record_.QuoteFault.empty()) {
      if (record_.QuoteField < width) reason_ = names_[record_.QuoteField] + ": ";
      reason_ += record_.QuoteFault;
    } else if (record_.Count != width) {
      reason_ = std::to_string(record_.Count) + (record_.Count == 1 ? " field" : " fields") +
                " where the header has " + std::to_string(width);
    } else {
      answer_ =
          Evaluate(BondTexts{Text(Field::Par), Text(Field::Coupon), Text(Field::Frequency),
                             Text(Field::Maturity), Text(Field::Quote), Text(Field::AsOf),
                             Text(Field::Method), Text(Field::Basis), Text(Field::Issue),
                             Text(Field::FirstCoupon), Text(Field::LastCoupon), Text(Field::Redemption)},
                   layout_.Given, settings_.Dates, settings_.Choice);
      if (answer_.Failed) reason_ = names_[*layout_.Inputs[Index(*answer_.Failed)]] + ": " + answer_.Reason;
    }

    for (std::size_t i = 0; i < width; ++i) {
      if (i > 0) output_ += ',';
      if (const std::optional<Result> result = layout_.Written[i]) {
        AppendResult(*result);
      } else if (i < record_.Count) {
        AppendField(record_.Fields[i]);
      }
    }
    for (const Result result : layout_.Appended) {
      output_ += ',';
      AppendResult(result);
    }
    output_ += lineEnd_;
    if (!reason_.empty()) {
      ++summary_.FailedRows;
      Report(record_.Line, reason_, RowId());
    }
    if (output_.size() >= ChunkSize) Flush();
  }

  void AppendResult(Result result) {
    if (result == Result::Error) {
      AppendField(reason_);
      return;
    }
    if (!reason_.empty()) return;
    switch (result) {
      case Result::Clean:
        AppendFixed(output_, answer_.Prices.CleanPrice, priceDigits_);
        break;
      case Result::Accrued:
        AppendFixed(output_, answer_.Prices.AccruedInterest, priceDigits_);
        break;
      case Result::Dirty:
        AppendFixed(output_, answer_.Prices.DirtyPrice, priceDigits_);
        break;
      case Result::Market:
        AppendFixed(output_, answer_.MarketRate, rateDigits_);
        break;
      case Result::Duration:
        AppendFixed(output_, answer_.Risk.Duration, rateDigits_);
        break;
      case Result::Modified:
        AppendFixed(output_, answer_.Risk.ModifiedDuration, rateDigits_);
        break;
      case Result::Convexity:
        AppendFixed(output_, answer_.Risk.Convexity, rateDigits_);
        break;
      case Result::Error:
        break;
    }
  }

  std::string_view Text(Field field) const {
    const auto& column = layout_.Inputs[Index(field)];
    return column ? std::string_view(record_.Fields[*column]) : std::string_view();
  }

  // Quotes only a field that needs it, the way the library writes a quoted field.
  void AppendField(std::string_view text) {
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; })) {
      output_ += text;
      return;
    }
    const std::size_t at = output_.size();
    output_.resize(at + csv_write(nullptr, 0, text.data(), text.size()));
    csv_write(output_.data() + at, output_.size() - at, text.data(), text.size());
  }

  // The row's name where the header has an id column and the row fills it.
  std::string_view RowId() const {
    if (!layout_.Id || *layout_.Id >= record_.Count) return {};
    // A quote that went wrong in the id itself leaves no id to trust.
    if (!record_.QuoteFault.empty() && record_.QuoteField == *layout_.Id) return {};
    return record_.Fields[*layout_.Id];
  }

  // A line number alone cannot find a row priced in chunks, which count their own lines; the
  // row's id can.
  void Report(std::int64_t line, std::string_view problem, std::string_view id = {}) {
    std::string message = "line " + std::to_string(line);
    if (!id.empty()) message += " (id " + Shown(id) + ")";
    errors_ << (message + ": " + std::string(problem) + "\n");
  }

  // Delivers what is written so far: before every wait for input, so that rows piped in one by
  // one are answered one by one.
  void Flush() {
    if (summary_.OutputFailed) return;
    if (!output_.empty()) {
      out_.write(output_.data(), static_cast<std::streamsize>(output_.size()));
      output_.clear();
    }
    out_.flush();
    if (!out_) summary_.OutputFailed = true;
  }

  CsvRecordReader reader_;
  std::ostream& out_;
  std::ostream& errors_;
  const CsvSettings& settings_;

  bool headerRead_ = false;
  bool headerPending_ = false;             // the header is still to be written
  std::vector<std::string> names_;         // the header's names, as written
  std::vector<std::string> matchedNames_;  // the same as they are matched
  Layout layout_;
  int priceDigits_ = PriceDigits;
  int rateDigits_ = RateDigits;  // of the market rate and the risk figures
  std::string lineEnd_ = "\n";   // as the input's first line ended

  CsvRecord record_;  // the current row, its strings reused
  Answer answer_;
  std::string reason_;
  std::string output_;
  CsvSummary summary_;
};

}  // namespace

std::vector<std::string> HeaderProblems(const std::vector<std::string>& names, const CsvSettings& settings) {
  std::vector<std::string> problems;
  ReadLayout(names, settings, problems);
  return problems;
}

CsvSummary PriceCsv(std::istream& in, std::ostream& out, std::ostream& errors, const CsvSettings& settings) {
  CsvPricer pricer(in, out, errors, settings);
  return pricer.Run();
}

}  // namespace parvion
