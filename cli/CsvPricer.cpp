#include "CsvPricer.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FixedText.h"

namespace parvion {

namespace {

constexpr std::size_t ChunkSize = 1 << 16;
constexpr int PriceDigits = 2;
constexpr int RateDigits = 6;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t FieldCount = 6;

std::size_t Index(Field field) { return static_cast<std::size_t>(field); }

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lowered;
}

// Spaces are part of a field: nothing is trimmed, so other columns pass through unchanged.
int NoSpaces(unsigned char) { return 0; }

struct InputColumn {
  std::string_view Name;
  Field Input;
  bool Required;
};
constexpr InputColumn InputColumns[] = {{"par", Field::Par, true},
                                        {"coupon", Field::Coupon, true},
                                        {"frequency", Field::Frequency, true},
                                        {"maturity", Field::Maturity, true},
                                        {"as_of", Field::AsOf, false}};

std::optional<Field> InputNamed(std::string_view name) {
  for (const InputColumn& column : InputColumns) {
    if (column.Name == name) return column.Input;
  }
  return std::nullopt;
}

std::optional<Quote> QuoteNamed(std::string_view name) {
  if (name == "market") return Quote::MarketRate;
  if (name == "clean") return Quote::CleanPrice;
  if (name == "dirty") return Quote::DirtyPrice;
  return std::nullopt;
}

class CsvPricer {
 public:
  CsvPricer(std::ostream& out, std::ostream& errors, const CsvSettings& settings)
      : out_(out), errors_(errors), settings_(settings) {
    csv_init(&parser_, Options);
    csv_set_space_func(&parser_, NoSpaces);
    output_.reserve(2 * ChunkSize);
  }
  ~CsvPricer() { csv_free(&parser_); }
  CsvPricer(const CsvPricer&) = delete;
  CsvPricer& operator=(const CsvPricer&) = delete;

  CsvSummary Run(std::istream& in) {
    std::vector<char> chunk(ChunkSize);
    while (!summary_.Stopped && !summary_.OutputFailed) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const auto got = static_cast<std::size_t>(in.gcount());
      if (got == 0) break;
      const std::size_t parsed = csv_parse(&parser_, chunk.data(), got, OnField, OnRowEnd, this);
      RethrowFromCallback();
      if (parsed != got) Stop(csv_strerror(csv_error(&parser_)));
    }
    if (in.bad() && !summary_.Stopped) Stop("the input could not be read");
    if (!summary_.Stopped && !summary_.OutputFailed) Finish();
    Flush();
    return summary_;
  }

 private:
  // Every line end is reported, so lines are counted even where a row spans several.
  static constexpr unsigned char Options = CSV_REPALL_NL;

  static void OnField(void* data, std::size_t size, void* self) {
    auto* pricer = static_cast<CsvPricer*>(self);
    // An exception must not cross the C library's frames; it is rethrown once the parser returns.
    try {
      pricer->AddField(std::string_view(static_cast<const char*>(data), size));
    } catch (...) {
      pricer->pending_ = std::current_exception();
    }
  }
  static void OnRowEnd(int terminator, void* self) {
    auto* pricer = static_cast<CsvPricer*>(self);
    try {
      pricer->EndRow(terminator);
    } catch (...) {
      pricer->pending_ = std::current_exception();
    }
  }
  void RethrowFromCallback() {
    if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
  }

  // A quoted field still open at the end is an error of its row, which is then kept as read.
  void Finish() {
    csv_set_opts(&parser_, Options | CSV_STRICT | CSV_STRICT_FINI);
    if (csv_fini(&parser_, OnField, OnRowEnd, this) != 0) {
      unclosedQuote_ = true;
      csv_set_opts(&parser_, Options);
      csv_fini(&parser_, OnField, OnRowEnd, this);
    }
    RethrowFromCallback();
  }

  void AddField(std::string_view text) {
    if (stopped()) return;
    previousEndWasCarriageReturn_ = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line_;
    }
    if (fieldCount_ < fields_.size()) {
      fields_[fieldCount_].assign(text);
    } else if (!headerRead_) {
      fields_.emplace_back(text);
    }
    ++fieldCount_;
  }

  void EndRow(int terminator) {
    if (stopped()) return;
    if (fieldCount_ > 0) {
      if (!headerRead_) {
        Header(terminator);
      } else {
        Row();
      }
      fieldCount_ = 0;
    }
    // CR LF ends one line; a lone CR or LF ends one too.
    if (terminator == CSV_LF && previousEndWasCarriageReturn_) {
      previousEndWasCarriageReturn_ = false;
    } else if (terminator == CSV_CR || terminator == CSV_LF) {
      ++line_;
      previousEndWasCarriageReturn_ = terminator == CSV_CR;
    }
    rowLine_ = line_;
  }

  bool stopped() const { return summary_.Stopped || summary_.OutputFailed; }

  void Header(int terminator) {
    lineEnd_ = terminator == CSV_CR ? "\r\n" : "\n";
    fields_.resize(fieldCount_);
    names_.assign(fields_.begin(), fields_.end());
    if (names_[0].starts_with(ByteOrderMark)) names_[0].erase(0, ByteOrderMark.size());

    std::vector<std::string> problems;
    std::vector<std::size_t> quoteColumns;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      std::string name = Lowered(names_[i]);
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      if (const auto quote = QuoteNamed(name)) {
        quote_ = *quote;
        quoteColumns.push_back(i);
        columns_[Index(Field::Quote)] = i;
      } else if (const auto field = InputNamed(name)) {
        if (columns_[Index(*field)]) {
          problems.push_back(names_[i] + ": appears twice");
        } else {
          columns_[Index(*field)] = i;
        }
      }
    }
    for (const InputColumn& column : InputColumns) {
      if (column.Required && !columns_[Index(column.Input)]) {
        problems.push_back(std::string(column.Name) + ": the header has no such column");
      }
    }
    if (quoteColumns.empty())
      problems.emplace_back("market: the header has no market, clean or dirty column");
    if (quoteColumns.size() > 1) {
      problems.push_back(names_[quoteColumns[1]] + ": only one of market, clean and dirty may be given");
    }
    if (unclosedQuote_)
      problems.push_back(names_.back() + ": the quoted field is not closed at the end of the input");
    if (!problems.empty()) {
      for (const std::string& problem : problems) Report(problem);
      summary_.Stopped = true;
      return;
    }
    headerRead_ = true;
    digits_ = settings_.Digits.value_or(quote_ == Quote::MarketRate ? PriceDigits : RateDigits);

    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (i > 0) output_ += ',';
      AppendField(fields_[i]);
    }
    output_ += quote_ == Quote::MarketRate ? ",clean,accrued,dirty,error" : ",market,error";
    output_ += lineEnd_;
  }

  void Row() {
    ++summary_.Rows;
    reason_.clear();
    Answer answer;
    if (fieldCount_ != fields_.size()) {
      reason_ = std::to_string(fieldCount_) + (fieldCount_ == 1 ? " field" : " fields") +
                " where the header has " + std::to_string(fields_.size());
    } else if (unclosedQuote_) {
      reason_ = names_.back() + ": the quoted field is not closed at the end of the input";
    } else {
      answer = Evaluate(BondTexts{Text(Field::Par), Text(Field::Coupon), Text(Field::Frequency),
                                  Text(Field::Maturity), Text(Field::Quote), Text(Field::AsOf)},
                        quote_, settings_.Dates);
      if (answer.Failed) reason_ = names_[*columns_[Index(*answer.Failed)]] + ": " + answer.Reason;
    }

    const std::size_t shown = std::min(fieldCount_, fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (i > 0) output_ += ',';
      if (i < shown) AppendField(fields_[i]);
    }
    if (!reason_.empty()) {
      ++summary_.FailedRows;
      output_ += quote_ == Quote::MarketRate ? ",,,," : ",,";
      AppendField(reason_);
      Report(reason_);
    } else if (quote_ == Quote::MarketRate) {
      for (const long double value :
           {answer.Prices.CleanPrice, answer.Prices.AccruedInterest, answer.Prices.DirtyPrice}) {
        output_ += ',';
        AppendFixed(output_, value, digits_);
      }
      output_ += ',';
    } else {
      output_ += ',';
      AppendFixed(output_, answer.MarketRate, digits_);
      output_ += ',';
    }
    output_ += lineEnd_;
    if (output_.size() >= ChunkSize) Flush();
  }

  std::string_view Text(Field field) const {
    const auto& column = columns_[Index(field)];
    return column ? std::string_view(fields_[*column]) : std::string_view();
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

  void Report(std::string_view problem) {
    errors_ << ("line " + std::to_string(rowLine_) + ": " + std::string(problem) + "\n");
  }

  void Stop(std::string_view problem) {
    Report(problem);
    summary_.Stopped = true;
  }

  void Flush() {
    if (output_.empty() || summary_.OutputFailed) return;
    out_.write(output_.data(), static_cast<std::streamsize>(output_.size()));
    output_.clear();
    if (!out_) summary_.OutputFailed = true;
  }

  std::ostream& out_;
  std::ostream& errors_;
  const CsvSettings& settings_;
  csv_parser parser_{};
  std::exception_ptr pending_;

  std::int64_t line_ = 1;     // the line the parser has reached
  std::int64_t rowLine_ = 1;  // the line where the current row began
  bool previousEndWasCarriageReturn_ = false;
  bool unclosedQuote_ = false;

  bool headerRead_ = false;
  std::vector<std::string> names_;                                // the header's names, as written
  std::array<std::optional<std::size_t>, FieldCount> columns_{};  // where each input is
  Quote quote_ = Quote::MarketRate;
  int digits_ = PriceDigits;
  std::string lineEnd_ = "\n";  // as the header's line ended

  std::vector<std::string> fields_;  // the current row, reused
  std::size_t fieldCount_ = 0;
  std::string reason_;
  std::string output_;
  CsvSummary summary_;
};

}  // namespace

CsvSummary PriceCsv(std::istream& in, std::ostream& out, std::ostream& errors, const CsvSettings& settings) {
  CsvPricer pricer(out, errors, settings);
  return pricer.Run(in);
}

}  // namespace parvion
