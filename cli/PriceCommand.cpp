#include "PriceCommand.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "BondRequest.h"
#include "CsvPricer.h"
#include "DateInput.h"
#include "FixedText.h"
#include "NumberText.h"

namespace parvion {

namespace {

constexpr const char* Program = "parvion-price";

// Every option is read as text: the program's own readers decide what a number or a date is.
struct OptionTexts {
  std::optional<std::string> Par, Coupon, Frequency, Maturity, Market, Clean, Dirty, AsOf, Digits, Csv;
};

void AddOptions(CLI::App& app, OptionTexts& texts) {
  // option_text in place of type_name: the help shows the value's kind without the exclusions.
  const auto add = [&app](const char* name, std::optional<std::string>& text, const char* kind,
                          const char* group, const char* description) {
    return app.add_option(name, text, description)->option_text(kind)->group(group);
  };
  const char* bond = "The bond";
  const char* quote = "One of";
  const char* options = "Options";
  CLI::Option* par = add("--par", texts.Par, "DOLLARS", bond, "Par value in dollars, 0 or more");
  CLI::Option* coupon =
      add("--coupon", texts.Coupon, "PERCENT", bond, "Coupon rate in percent per year, 0 to 100");
  CLI::Option* frequency = add("--frequency", texts.Frequency, "N", bond,
                               "Coupon payments per year, 0 to 12 (0: a zero-coupon bond)");
  CLI::Option* maturity =
      add("--maturity", texts.Maturity, "DATE", bond, "Maturity date: m/d/yy, m/d/yyyy, m/d or yyyy-mm-dd");
  CLI::Option* market =
      add("--market", texts.Market, "PERCENT", quote, "Market rate in percent, 0 to 100: the prices");
  CLI::Option* clean =
      add("--clean", texts.Clean, "DOLLARS", quote, "Clean price in dollars: the market rate that gives it");
  CLI::Option* dirty =
      add("--dirty", texts.Dirty, "DOLLARS", quote, "Dirty price in dollars: the market rate that gives it");
  CLI::Option* csv = add("--csv", texts.Csv, "FILE", options,
                         "Price (or solve) every row of a CSV file instead; - reads standard input");
  add("--as-of", texts.AsOf, "DATE", options, "Valuation date (default: today)");
  add("--digits", texts.Digits, "N", options,
      "Decimals printed, 0 to 30 (default: 2; for the market rate 6)");
  market->excludes(clean, dirty);
  clean->excludes(dirty);
  for (CLI::Option* bondOption : {par, coupon, frequency, maturity, market, clean, dirty})
    csv->excludes(bondOption);
}

class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

int ReadDigits(const std::string& text) {
  const IntegerParse parsed = ParseInteger(text);
  if (text.empty() || parsed.ErrorPos != 0 || parsed.Value < 0 || parsed.Value > MaxFixedDigits) {
    throw UsageError("--digits: '" + text + "' is not a whole number from 0 to " +
                     std::to_string(MaxFixedDigits));
  }
  return parsed.Value;
}

RunDates ReadRunDates(const std::optional<std::string>& asOf, const Clock& clock) {
  RunDates dates{clock.Today(), clock.CurrentYear()};
  if (asOf) {
    const auto date = ReadDate(*asOf, dates.CurrentYear);
    if (!date) throw UsageError("--as-of: '" + *asOf + "' is not a valid date");
    dates.ValuationDate = *date;
  }
  return dates;
}

const char* OptionFor(Field field, Quote quote) {
  switch (field) {
    case Field::Par:
      return "--par";
    case Field::Coupon:
      return "--coupon";
    case Field::Frequency:
      return "--frequency";
    case Field::Maturity:
      return "--maturity";
    case Field::AsOf:
      return "--as-of";
    case Field::Quote:
      break;
  }
  return quote == Quote::MarketRate ? "--market" : quote == Quote::CleanPrice ? "--clean" : "--dirty";
}

int PriceOne(const OptionTexts& texts, const RunDates& dates, std::optional<int> digits, std::ostream& out,
             std::ostream& err) {
  for (const auto& [text, name] :
       {std::pair{&texts.Par, "--par"}, std::pair{&texts.Coupon, "--coupon"},
        std::pair{&texts.Frequency, "--frequency"}, std::pair{&texts.Maturity, "--maturity"}}) {
    if (!*text) throw UsageError(std::string(name) + " is missing");
  }
  const Quote quote = texts.Market  ? Quote::MarketRate
                      : texts.Clean ? Quote::CleanPrice
                      : texts.Dirty ? Quote::DirtyPrice
                                    : throw UsageError("one of --market, --clean and --dirty is needed");
  const std::string& given = *(texts.Market ? texts.Market : texts.Clean ? texts.Clean : texts.Dirty);
  // The valuation date of this one bond is the run's, so the bond carries no as-of text.
  const Answer answer = Evaluate(
      BondTexts{*texts.Par, *texts.Coupon, *texts.Frequency, *texts.Maturity, given, {}}, quote, dates);
  if (answer.Failed) {
    const std::string message = std::string(OptionFor(*answer.Failed, quote)) + ": " + answer.Reason;
    // A price no rate gives is an answer about the bond; any other failure is a bad option value.
    if (answer.NoRateGives) {
      err << Program << ": " << message << '\n';
      return ExitNoResult;
    }
    throw UsageError(message);
  }
  std::string text;
  if (quote == Quote::MarketRate) {
    const int places = digits.value_or(2);
    text += "clean ";
    AppendFixed(text, answer.Prices.CleanPrice, places);
    text += "\naccrued ";
    AppendFixed(text, answer.Prices.AccruedInterest, places);
    text += "\ndirty ";
    AppendFixed(text, answer.Prices.DirtyPrice, places);
  } else {
    text += "market ";
    AppendFixed(text, answer.MarketRate, digits.value_or(6));
  }
  out << text << '\n';
  out.flush();
  if (!out) {
    err << Program << ": cannot write the output\n";
    return ExitNoResult;
  }
  return ExitSuccess;
}

int PriceFile(const std::string& path, std::istream& standardInput, const CsvSettings& settings,
              std::ostream& out, std::ostream& err) {
  std::ifstream file;
  if (path != "-") {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
      err << Program << ": cannot read '" << path << "': it is a folder\n";
      return ExitNoResult;
    }
    file.open(path, std::ios::binary);
    if (!file) {
      err << Program << ": cannot read '" << path << "': " << std::strerror(errno) << '\n';
      return ExitNoResult;
    }
  }
  const CsvSummary summary = PriceCsv(path == "-" ? standardInput : file, out, err, settings);
  out.flush();
  if (summary.OutputFailed || !out) {
    err << Program << ": cannot write the output\n";
    return ExitNoResult;
  }
  return summary.Stopped || summary.FailedRows > 0 ? ExitNoResult : ExitSuccess;
}

}  // namespace

int RunPriceCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                    const Clock& clock) {
  CLI::App app(
      "Prices a bond by the Parvion calculator's method as of any date, finds the market rate that gives a "
      "price, or does either for every row of a CSV file.\n\n"
      "  parvion-price --par 1000 --coupon 5.25 --frequency 2 --maturity 8/1/30 --market 4.68\n"
      "  parvion-price --par 1000 --coupon 5.25 --frequency 2 --maturity 8/1/30 --clean 1027.36\n"
      "  parvion-price --csv bonds.csv > priced.csv",
      Program);
  OptionTexts texts;
  AddOptions(app, texts);
  app.set_version_flag("--version", std::string(Program) + " " + PARVION_VERSION,
                       "Print the version and exit");
  app.footer(
      "Exit status: 0 when every result was given; 1 when a result could not be given (a bad CSV row, a "
      "price "
      "that no market rate gives, unreadable input); 2 for a usage error.\nSee parvion-price(1) for the "
      "method "
      "and the CSV columns.");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string(Program) + ": " + e.what() + "\nRun '" + Program + " --help' for the options.\n";
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e, out, err);
    return status == 0 ? ExitSuccess : ExitUsage;
  }

  try {
    const RunDates dates = ReadRunDates(texts.AsOf, clock);
    const std::optional<int> digits = texts.Digits ? std::optional(ReadDigits(*texts.Digits)) : std::nullopt;
    if (texts.Csv) return PriceFile(*texts.Csv, in, CsvSettings{dates, digits}, out, err);
    if (!texts.Par && !texts.Coupon && !texts.Frequency && !texts.Maturity && !texts.Market && !texts.Clean &&
        !texts.Dirty) {
      throw UsageError(
          "give a bond (--par, --coupon, --frequency, --maturity and one of --market, --clean, "
          "--dirty) or --csv FILE");
    }
    return PriceOne(texts, dates, digits, out, err);
  } catch (const UsageError& e) {
    err << Program << ": " << e.what() << "\nRun '" << Program << " --help' for the options.\n";
    return ExitUsage;
  }
}

}  // namespace parvion
