// SPDX-License-Identifier: MIT
#include "CsvPricer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "CsvColumns.h"
#include "CsvRecordReader.h"
#include "CsvWriter.h"
#include "MessageText.h"

namespace parvion {

namespace {

class CsvPricer {
 public:
  CsvPricer(std::istream& in, std::ostream& out, std::ostream& errors, const CsvSettings& settings)
      : reader_(
            in, [this] { writer_.Flush(); }, settings.Reading),
        writer_(out),
        errors_(errors),
        settings_(settings) {
    digits_.Asked = settings.Digits;
  }

  CsvSummary Run() {
    if (!settings_.Columns.empty()) UseHeader(settings_.Columns, 0);
    while (!stopped() && reader_.Next(record_)) {
      if (!header_) {
        lineEnd_ = record_.EndsInCarriageReturn ? "\r\n" : "\n";
        Header();
      } else {
        if (headerPending_) {
          lineEnd_ = record_.EndsInCarriageReturn ? "\r\n" : "\n";
          WriteHeader();
        }
        // Engines that hand each file or partition over whole send its header line too, and files
        // joined with cat hold each one's: a line of the header's names is no bond.
        if (!record_.RepeatsHeader) Row();
      }
    }
    summary_.ReadFailure = reader_.ReadFailure();
    summary_.Warnings = reader_.Warnings();
    summary_.MessagesLeftOut = std::max<std::int64_t>(summary_.FailedRows - settings_.MaxMessages, 0);
    writer_.Flush();
    summary_.OutputFailed = writer_.Failed();
    return summary_;
  }

 private:
  bool stopped() const { return summary_.Stopped || writer_.Failed(); }

  void Header() {
    if (record_.QuoteFault) {
      Report(record_.Line, *record_.QuoteFault);
      summary_.Stopped = true;
      return;
    }
    UseHeader(std::vector<std::string>(record_.Fields.begin(),
                                       record_.Fields.begin() + static_cast<std::ptrdiff_t>(record_.Count)),
              record_.Line);
    if (headerPending_) WriteHeader();
  }

  void UseHeader(std::vector<std::string> names, std::int64_t line) {
    CsvHeader header(std::move(names));
    std::vector<std::string> problems;
    layout_ = ReadLayout(header, settings_.Choice, settings_.IdColumn, problems);
    if (!problems.empty()) {
      for (const std::string& problem : problems) Report(line, problem);
      summary_.Stopped = true;
      return;
    }
    if (settings_.AsOfNeeded && !layout_.Inputs[IndexOf(Input::ValuationDate)]) {
      summary_.Stopped = summary_.AsOfMissing = true;
      return;
    }
    reader_.ExpectHeader(header);
    inputColumns_.clear();
    for (std::size_t i = 0; i < InputCount; ++i) {
      if (const auto& column = layout_.Inputs[i]) inputColumns_.emplace_back(i, *column);
    }
    copiedWhole_ =
        std::none_of(layout_.Placement.Written.begin(), layout_.Placement.Written.end(),
                     [](const auto& written) { return written.has_value(); }) &&
        std::none_of(layout_.Emptied.begin(), layout_.Emptied.end(), [](bool emptied) { return emptied; });
    header_ = std::move(header);
    headerPending_ = settings_.WriteHeader;
  }

  void WriteHeader() {
    headerPending_ = false;
    const std::vector<std::string>& names = header_->Names();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) writer_.Separator();
      writer_.Field(names[i]);
    }
    for (const std::size_t written : layout_.Placement.Appended) {
      writer_.Separator();
      writer_.Text() += written < layout_.Written.size()    ? RowOf(layout_.Written[written]).Name
                        : written == layout_.Written.size() ? ErrorColumn
                                                            : ErrorCodeColumn;
    }
    writer_.EndRecord(lineEnd_);
  }

  // Why the record holds no bond, and its code; nothing when it does. A line too long to read has
  // no fields.
  void ReadRecordFault() {
    const std::size_t width = header_->Width();
    if (record_.QuoteFault) {
      reason_ = (record_.QuoteField < width ? header_->Names()[record_.QuoteField] + ": " : std::string()) +
                *record_.QuoteFault;
      code_ = record_.Count == 0 ? "row.too_long" : "row.bad_quote";
    } else if (record_.Count != width) {
      reason_ = std::to_string(record_.Count) + (record_.Count == 1 ? " field" : " fields") +
                " where the header has " + std::to_string(width);
      code_ = "row.field_count";
    } else {
      reason_.reset();
    }
  }

  void Row() {
    ++summary_.Rows;
    ReadRecordFault();
    const Result<Pricing> priced = reason_ ? Result<Pricing>(Refusal{}) : Price();
    if (!priced.Value && !reason_) {
      const std::string column = ColumnOf(priced.Refused.Failed);
      reason_ = column + ": " + priced.Refused.Reason;
      code_ = Matched(column) + "." + std::string(priced.Refused.Code);
    }
    const std::size_t width = header_->Width();
    if (copiedWhole_ && record_.Plain && record_.Count == width) {
      writer_.Fields(record_.Text);
    } else {
      WriteInputs(priced);
    }
    for (const std::size_t written : layout_.Placement.Appended) {
      writer_.Separator();
      WriteResult(written, priced);
    }
    writer_.EndRecord(lineEnd_);
    if (reason_ && ++summary_.FailedRows <= settings_.MaxMessages) Report(record_.Line, *reason_, RowId());
  }

  // The header's columns field by field: each result in its place, an emptied one left empty.
  void WriteInputs(const Result<Pricing>& priced) {
    for (std::size_t i = 0; i < header_->Width(); ++i) {
      if (i > 0) writer_.Separator();
      if (const std::optional<std::size_t> written = layout_.Placement.Written[i]) {
        WriteResult(*written, priced);
      } else if (i < record_.Count && !layout_.Emptied[i]) {
        writer_.Field(record_.Fields[i]);
      }
    }
  }

  // The row's bond read, priced and checked for printing: its quote from the column of its kind of
  // security (a kind that cannot be read is the reading's to refuse).
  // The texts are kept from row to row: only the header's inputs and the quote change.
  Result<Pricing> Price() {
    BondTexts& texts = texts_;
    texts[IndexOf(Input::Quote)] = {};
    for (const auto& [input, column] : inputColumns_) texts[input] = record_.Fields[column];
    const Security kind = SecurityOf(texts, settings_.Choice).Value.value_or(settings_.Choice.Kind);
    quote_ = QuoteFor(layout_, kind);
    if (quote_.Column) texts[IndexOf(Input::Quote)] = record_.Fields[*quote_.Column];
    RunChoice choice = settings_.Choice;
    choice.Wanted = WantedOf(layout_, settings_.Choice, kind);
    const Result<PricingRequest> request = ReadRequest(texts, quote_.Kind, settings_.Dates, choice);
    if (!request.Value) return request.Refused;
    Result<Pricing> priced = PriceBond(*request.Value);
    if (priced.Value) {
      if (auto unprintable = TooLargeToPrint(*priced.Value, *request.Value, texts))
        return *std::move(unprintable);
    }
    return priced;
  }

  // The name of the column an input is read from, as the header writes it.
  std::string ColumnOf(Input input) const {
    if (input != Input::Quote) {
      if (const auto& column = layout_.Inputs[IndexOf(input)]) return header_->Names()[*column];
      for (const InputColumn& named : InputColumns) {
        if (named.Read == input) return std::string(named.Name);
      }
    }
    return quote_.Column ? header_->Names()[*quote_.Column] : std::string(QuoteColumn(quote_.Kind));
  }

  void WriteResult(std::size_t written, const Result<Pricing>& priced) {
    if (written == layout_.Written.size()) {
      writer_.Field(reason_ ? std::string_view(*reason_) : std::string_view());
    } else if (written > layout_.Written.size()) {
      if (reason_) writer_.Field(code_);
    } else if (priced.Value) {
      AppendFigure(writer_.Text(), layout_.Written[written], *priced.Value, digits_);
    }
  }

  // The row's name where the header has an id column and the row fills it.
  std::string_view RowId() const {
    if (!layout_.Id || *layout_.Id >= record_.Count) return {};
    // A quote that went wrong in the id itself leaves no id to trust.
    if (record_.QuoteFault && record_.QuoteField == *layout_.Id) return {};
    return record_.Fields[*layout_.Id];
  }

  // A line number alone cannot find a row priced in chunks, which count their own lines; the
  // row's id can.
  void Report(std::int64_t line, std::string_view problem, std::string_view id = {}) {
    std::string message = "line " + std::to_string(line);
    if (!id.empty()) message += " (id " + Shown(id) + ")";
    errors_ << (message + ": " + std::string(problem) + "\n");
  }

  CsvRecordReader reader_;
  CsvWriter writer_;
  std::ostream& errors_;
  const CsvSettings& settings_;

  std::optional<CsvHeader> header_;  // once read
  bool headerPending_ = false;       // the header is still to be written
  CsvLayout layout_;
  // Every result follows the header's columns: a plain row is copied as it was read.
  bool copiedWhole_ = false;
  Digits digits_;
  std::string lineEnd_ = "\n";  // as the input's first line ended

  // The inputs the header has, each as its index in BondTexts and its column.
  std::vector<std::pair<std::size_t, std::size_t>> inputColumns_;
  BondTexts texts_{};  // the current row's inputs; the header's others stay empty

  CsvRecord record_;                   // the current row, its strings reused
  RowQuote quote_{};                   // the current row's quote
  std::optional<std::string> reason_;  // why the current row has no figures
  std::string code_;                   // and that in a word
  CsvSummary summary_;
};

}  // namespace

std::vector<std::string> HeaderProblems(const std::vector<std::string>& names, const CsvSettings& settings) {
  std::vector<std::string> problems;
  ReadLayout(CsvHeader(names), settings.Choice, settings.IdColumn, problems);
  return problems;
}

CsvSummary PriceCsv(std::istream& in, std::ostream& out, std::ostream& errors, const CsvSettings& settings) {
  CsvPricer pricer(in, out, errors, settings);
  return pricer.Run();
}

}  // namespace parvion
