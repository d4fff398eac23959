// SPDX-License-Identifier: MIT
#include "PriceCommand.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BondReading.h"
#include "CommandOptions.h"
#include "CsvPricer.h"
#include "Figures.h"
#include "FixedText.h"
#include "MessageText.h"
#include "NumberText.h"
#include "OutputFile.h"

namespace parvion {

namespace {

// Whether rows written with an error make the exit status 1.
bool ReadRowErrorsFail(const std::optional<std::string>& text) {
  if (!text || *text == "fail") return true;
  if (*text == "ok") return false;
  throw UsageError("--row-errors: " + Quoted(*text) + " is neither fail nor ok");
}

// --max-messages: any whole number from 0.
std::int64_t ReadMaxMessages(const std::optional<std::string>& text) {
  if (!text) return CsvSettings{}.MaxMessages;
  const IntegerParse parsed = ParseInteger(*text);
  if (text->empty() || parsed.ErrorPos != 0 || parsed.Value < 0)
    throw UsageError("--max-messages: " + Quoted(*text) + " is not a whole number from 0");
  return parsed.Value;
}

int ReadDigits(const std::string& text) {
  const IntegerParse parsed = ParseInteger(text);
  if (text.empty() || parsed.ErrorPos != 0 || parsed.Value < 0 || parsed.Value > MaxFixedDigits) {
    throw UsageError("--digits: " + Quoted(text) + " is not a whole number from 0 to " +
                     std::to_string(MaxFixedDigits));
  }
  return parsed.Value;
}

// The flags that ask for figures beside the prices, by what each asks for.
struct FigureFlag {
  const char* Name;
  std::optional<std::string> OptionTexts::*Text;
  bool WantedFigures::*Wanted;
};
constexpr FigureFlag FigureFlags[] = {
    {"--risk", &OptionTexts::Risk, &WantedFigures::Risk},
    {"--coupon-dates", &OptionTexts::CouponDates, &WantedFigures::CouponDates},
    {"--schedule", &OptionTexts::Schedule, &WantedFigures::CashFlows}};

// Why the run's choice cannot price the one security of the command line: a method for a security
// that has none, or a figure only the market's method gives or only a bond has, in the core's words.
void CheckOneSecurity(const OptionTexts& texts, const RunChoice& run) {
  if (run.Kind != Security::Bond && texts.Method)
    throw UsageError("--method: " + ForeignInput(run.Kind, Input::Method)->Reason);
  for (const FigureFlag& flag : FigureFlags) {
    if (!(texts.*flag.Text)) continue;
    WantedFigures asked;
    asked.*flag.Wanted = true;
    if (auto foreign = ForeignFigures(run.Kind, asked))
      throw UsageError(std::string(flag.Name) + ": " + foreign->Reason);
  }
  if (run.Wanted.CashFlows && (run.Wanted.Risk || run.Wanted.CouponDates || texts.Call))
    throw UsageError("--schedule prints the payments alone: leave out --risk, --coupon-dates and --call");
}

// The method every bond is priced by unless a CSV row names its own, and the figures wanted.
RunChoice ReadRunChoice(const OptionTexts& texts) {
  RunChoice run;
  if (texts.Security) {
    const std::optional<Security> kind = ReadSecurity(*texts.Security);
    if (!kind) throw UsageError("--security: " + UnknownSecurity(*texts.Security).Reason);
    run.Kind = *kind;
  }
  if (texts.Method) {
    const std::optional<PricingMethod> method = ReadMethod(*texts.Method);
    if (!method) throw UsageError("--method: " + UnknownMethod(*texts.Method).Reason);
    run.Pricing.Method = *method;
  }
  if (texts.Basis) {
    const std::optional<DayBasis> basis = ReadDayBasis(*texts.Basis);
    if (!basis) throw UsageError("--basis: " + UnknownBasis(*texts.Basis).Reason);
    run.Pricing.Basis = *basis;
  }
  for (const FigureFlag& flag : FigureFlags) run.Wanted.*flag.Wanted = (texts.*flag.Text).has_value();
  if (!texts.Csv) CheckOneSecurity(texts, run);
  if (run.Pricing.Method == PricingMethod::Estimate && (run.Kind == Security::Bond || texts.Csv)) {
    // In the core's words, which a row of a file that names the estimate is refused in too.
    for (const FigureFlag& flag : FigureFlags) {
      WantedFigures asked;
      asked.*flag.Wanted = (texts.*flag.Text).has_value();
      if (auto refused = EstimateRefuses(asked))
        throw UsageError(std::string(flag.Name) + " needs --method market: " + refused->Reason);
    }
    // A file's rows may name the market's method, for which the basis is the default.
    if (texts.Basis && !texts.Csv) throw UsageError("--basis is for --method market");
  }
  return run;
}

RunDates ReadRunDates(const std::optional<std::string>& asOf, const Clock& clock) {
  RunDates dates{clock.Today(), clock.CurrentYear()};
  if (asOf) {
    const auto date = ReadDate(*asOf, dates.YearAround);
    if (!date) throw UsageError("--as-of: " + Quoted(*asOf) + " is not a valid date");
    dates.ValuationDate = *date;
    dates.YearAround = YearOf(*date);
  }
  return dates;
}

// What one security needs given, by its kind.
void CheckGiven(const OptionTexts& options, Security kind) {
  std::vector<std::pair<const std::optional<std::string>*, const char*>> needed{{&options.Par, "--par"}};
  if (kind != Security::Discount) needed.emplace_back(&options.Coupon, "--coupon");
  if (kind == Security::Bond) needed.emplace_back(&options.Frequency, "--frequency");
  needed.emplace_back(&options.Maturity, "--maturity");
  if (kind == Security::AtMaturity) needed.emplace_back(&options.Issue, "--issue");
  for (const auto& [text, name] : needed) {
    if (!*text) throw UsageError(std::string(name) + " is missing");
  }
}

int PriceOne(const OptionTexts& options, const RunDates& dates, const RunChoice& run, const Digits& digits,
             std::ostream& out, std::ostream& err) {
  CheckGiven(options, run.Kind);
  const QuoteKind quote = QuoteOf(options);
  // The valuation date of this one bond is the run's, so the bond carries no as-of text.
  const BondTexts texts = TextsOf(options);
  Result<PricingRequest> request = ReadRequest(texts, quote, dates, run);
  Result<Pricing> priced = request.Value ? PriceBond(*request.Value) : Result<Pricing>(request.Refused);
  if (priced.Value) {
    if (auto unprintable = TooLargeToPrint(*priced.Value, *request.Value, texts))
      priced = *std::move(unprintable);
  }
  if (!priced.Value) {
    const std::string message =
        std::string(OptionFor(priced.Refused.Failed, quote)) + ": " + priced.Refused.Reason;
    // A price no rate gives is an answer about the bond; any other failure is a bad option value.
    if (priced.Refused.NoRateGives) {
      err << Program << ": " << message << '\n';
      return ExitNoResult;
    }
    throw UsageError(message);
  }
  out << (run.Wanted.CashFlows ? ScheduleText(*priced.Value, request.Value->ValuationDate, digits)
                               : FiguresText(*priced.Value, run.Kind, quote, run.Wanted, digits));
  out.flush();
  if (!out) {
    err << Program << ": cannot write the output\n";
    return ExitIncomplete;
  }
  return ExitSuccess;
}

constexpr const char* AsOfRule =
    "--as-of is needed with --no-header, --columns and standard input, unless the rows have an as_of "
    "column: rows priced in pieces, or again another day, must share one valuation date";

// A file that cannot be read, or a header that names no bond, leaves the output without its rows;
// rows written with their error are the policy's to judge.
int PriceFile(const std::string& path, std::istream& standardInput, const CsvSettings& settings,
              bool rowErrorsFail, std::ostream& out, std::ostream& err) {
  std::ifstream file;
  if (path != "-") {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
      err << Program << ": cannot read '" << path << "': it is a folder\n";
      return ExitIncomplete;
    }
    file.open(path, std::ios::binary);
    if (!file) {
      err << Program << ": cannot read '" << path << "': " << std::strerror(errno) << '\n';
      return ExitIncomplete;
    }
  }
  const CsvSummary summary = PriceCsv(path == "-" ? standardInput : file, out, err, settings);
  if (summary.AsOfMissing) throw UsageError(AsOfRule);
  out.flush();
  const std::string input = path == "-" ? "standard input" : "'" + path + "'";
  for (const std::string& warning : summary.Warnings)
    err << Program << ": " << input << ": " << warning << '\n';
  if (summary.MessagesLeftOut > 0) {
    err << Program << ": " << summary.MessagesLeftOut << " more rows with an error (--max-messages "
        << settings.MaxMessages << ")\n";
  }
  if (summary.OutputFailed || !out) {
    err << Program << ": cannot write the output\n";
    return ExitIncomplete;
  }
  if (summary.ReadFailure) {
    err << Program << ": cannot read " << input << ": " << *summary.ReadFailure << '\n';
    return ExitIncomplete;
  }
  if (summary.Stopped) return ExitIncomplete;
  return summary.FailedRows > 0 && rowErrorsFail ? ExitNoResult : ExitSuccess;
}

// The output in a file that takes the place of `path` only once every row is written: a run that
// stops early, or is ended by a signal, leaves what was there.
int PriceToFile(const std::string& path, const std::function<int(std::ostream&)>& price, std::ostream& err) {
  OutputFile file(path);
  if (file.Failure()) {
    err << Program << ": cannot write '" << path << "': " << *file.Failure() << '\n';
    return ExitIncomplete;
  }
  const int status = price(file.Stream());
  if (status == ExitIncomplete) return status;
  if (auto failure = file.Commit()) {
    err << Program << ": cannot write '" << path << "': " << *failure << '\n';
    return ExitIncomplete;
  }
  return status;
}

// The names of --columns, between its commas, as a header row would give them.
std::vector<std::string> ReadColumns(const std::string& text, const CsvSettings& settings) {
  std::vector<std::string> names;
  for (std::size_t at = 0;;) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    names.push_back(text.substr(at, comma - at));
    if (comma == text.size()) break;
    at = comma + 1;
  }
  const std::vector<std::string> problems = HeaderProblems(names, settings);
  if (!problems.empty()) throw UsageError("--columns: " + problems.front());
  return names;
}

// Help and version text, which a full disk must not lose silently either.
int Answered(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return ExitSuccess;
  err << Program << ": cannot write the output\n";
  return ExitIncomplete;
}

constexpr const char* About =
    "Prices a bond by the Parvion calculator's method or the market's as of any date, or discount paper "
    "or interest paid at maturity, finds the rate that gives a price, or does either for every row of a CSV "
    "file.\n\n"
    "  parvion-price --par 1000 --coupon 5.25 --frequency 2 --maturity 8/1/30 --market 4.68\n"
    "  parvion-price --par 1000 --coupon 5.25 --frequency 2 --maturity 8/1/30 --clean 1027.36\n"
    "  parvion-price --method market --par 1000 --coupon 5.25 --frequency 2 --maturity 8/1/30 --market "
    "4.68 --risk\n"
    "  parvion-price --method market --par 1000 --coupon 5.25 --frequency 2 --maturity 8/1/30 --call "
    "8/1/27@102 --clean 1040\n"
    "  parvion-price --security discount --basis 2 --par 1000 --maturity 6/1/25 --discount 4\n"
    "  parvion-price --csv bonds.csv > priced.csv";

constexpr const char* Footer =
    "Exit status: 0 when every result was given (or, with --row-errors ok, every row written); 1 when "
    "every row was written but some carry an error, or no market rate gives the price; 2 for a usage "
    "error; 3 when the output is incomplete (input that could not be read, a header that names no bond, "
    "output that could not be written).\nSee parvion-price(1) for the two methods, their formulas and the "
    "CSV columns.";

// The run the options describe: one bond, or a file of them.
int Run(const OptionTexts& texts, std::istream& in, std::ostream& out, std::ostream& err,
        const Clock& clock) {
  const RunDates dates = ReadRunDates(texts.AsOf, clock);
  const Digits digits{texts.Digits ? std::optional(ReadDigits(*texts.Digits)) : std::nullopt};
  const RunChoice run = ReadRunChoice(texts);
  if (texts.Csv) {
    const bool rowErrorsFail = ReadRowErrorsFail(texts.RowErrors);
    CsvSettings settings{.Dates = dates,
                         .Digits = digits.Asked,
                         .Columns = {},
                         .WriteHeader = !texts.NoHeader,
                         .Choice = run,
                         .IdColumn = texts.IdColumn.value_or("")};
    // Rows in pieces or from a pipe: today would be each process's own, in its own time zone.
    settings.AsOfNeeded = !texts.AsOf && (texts.NoHeader || texts.Columns || *texts.Csv == "-");
    settings.Reading.Strict = texts.Strict.has_value();
    settings.MaxMessages = ReadMaxMessages(texts.MaxMessages);
    if (texts.Columns) settings.Columns = ReadColumns(*texts.Columns, settings);
    if (!texts.Output) return PriceFile(*texts.Csv, in, settings, rowErrorsFail, out, err);
    return PriceToFile(
        *texts.Output,
        [&](std::ostream& file) { return PriceFile(*texts.Csv, in, settings, rowErrorsFail, file, err); },
        err);
  }
  if (!texts.Par && !texts.Coupon && !texts.Frequency && !texts.Maturity && !texts.Market && !texts.Clean &&
      !texts.Dirty && !texts.Discount) {
    throw UsageError(
        "give a bond (--par, --coupon, --frequency, --maturity and one of --market, --clean, "
        "--dirty) or --csv FILE");
  }
  return PriceOne(texts, dates, run, digits, out, err);
}

}  // namespace

int RunPriceCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                    const Clock& clock) {
  CLI::App app(About, Program);
  const CommandOptions options(app);
  app.set_version_flag("--version", std::string(Program) + " " + PARVION_VERSION,
                       "Print the version and exit");
  app.allow_extras();
  app.footer(Footer);
  try {
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      out << app.help();
      return Answered(out, err);
    } catch (const CLI::CallForVersion&) {
      out << app.version() << '\n';
      return Answered(out, err);
    } catch (const CLI::ParseError& e) {
      // The library refuses nothing these options allow; should a later version, its refusal is
      // still a usage error, never an abort.
      throw UsageError("the options cannot be read: " + std::string(e.what()));
    }
    return Run(options.Read(), in, out, err, clock);
  } catch (const UsageError& e) {
    err << Program << ": " << e.what() << "\nRun '" << Program << " --help' for the options.\n";
    return ExitUsage;
  }
}

}  // namespace parvion
