// SPDX-License-Identifier: MIT
#include "PriceCommand.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BondRequest.h"
#include "CsvPricer.h"
#include "DateInput.h"
#include "FixedText.h"
#include "MessageText.h"
#include "NumberText.h"

namespace parvion {

namespace {

constexpr const char* Program = "parvion-price";

// Every option is read as text: the program's own readers decide what a number or a date is.
struct OptionTexts {
  std::optional<std::string> Par, Coupon, Frequency, Maturity, Issue, FirstCoupon, LastCoupon, Redemption,
      Market, Clean, Dirty, Method, Basis, Risk, Csv, Columns, NoHeader, RowErrors, IdColumn, AsOf, Digits;
};

struct OptionSpec {
  const char* Name;
  std::optional<std::string> OptionTexts::*Text;
  const char* Kind;  // what the value is; none for an option that takes no value
  const char* Group;
  const char* Description;
};

constexpr const char* BondGroup = "The bond";
constexpr const char* QuoteGroup = "One of";
constexpr const char* MethodGroup = "The method";
constexpr const char* BatchGroup = "A CSV file";
constexpr const char* OtherGroup = "Options";

// The options, in the order of the help.
constexpr OptionSpec Options[] = {
    {"--par", &OptionTexts::Par, "DOLLARS", BondGroup, "Par value in dollars, 0 or more"},
    {"--coupon", &OptionTexts::Coupon, "PERCENT", BondGroup, "Coupon rate in percent per year, 0 to 100"},
    {"--frequency", &OptionTexts::Frequency, "N", BondGroup,
     "Coupon payments per year, 0 to 12 (0: a zero-coupon bond)"},
    {"--maturity", &OptionTexts::Maturity, "DATE", BondGroup,
     "Maturity date: m/d/yy, m/d/yyyy, m/d or yyyy-mm-dd"},
    {"--issue", &OptionTexts::Issue, "DATE", BondGroup,
     "Issue date, with --first-coupon: an odd first period (--method market)"},
    {"--first-coupon", &OptionTexts::FirstCoupon, "DATE", BondGroup,
     "First coupon date, after an odd first period from --issue (--method market)"},
    {"--last-coupon", &OptionTexts::LastCoupon, "DATE", BondGroup,
     "Last regular coupon date before an odd last period to maturity (--method market)"},
    {"--redemption", &OptionTexts::Redemption, "PRICE", BondGroup,
     "Repaid at maturity per 100 of par (default 100); with a call date as --maturity, the yield to call "
     "(--method market)"},
    {"--market", &OptionTexts::Market, "PERCENT", QuoteGroup,
     "Market rate in percent (0 to 100 for the estimate): the prices"},
    {"--clean", &OptionTexts::Clean, "DOLLARS", QuoteGroup,
     "Clean price in dollars: the market rate that gives it"},
    {"--dirty", &OptionTexts::Dirty, "DOLLARS", QuoteGroup,
     "Dirty price in dollars: the market rate that gives it"},
    {"--method", &OptionTexts::Method, "METHOD", MethodGroup,
     "estimate (the calculator's, the default) or market (the market's: coupon dates and a day-count basis)"},
    {"--basis", &OptionTexts::Basis, "N", MethodGroup,
     "Day-count basis of the market's method: 0 US (NASD) 30/360, 1 actual/actual (the default), 2 "
     "actual/360, 3 actual/365, 4 European 30/360"},
    {"--risk", &OptionTexts::Risk, nullptr, MethodGroup,
     "Also the Macaulay and modified durations and the convexity (--method market)"},
    {"--csv", &OptionTexts::Csv, "FILE", BatchGroup,
     "Price (or solve) every row of a CSV file instead; - reads standard input"},
    {"--columns", &OptionTexts::Columns, "NAMES", BatchGroup,
     "The file has no header row: these comma-separated names are its columns"},
    {"--no-header", &OptionTexts::NoHeader, nullptr, BatchGroup, "Leave the header row out of the output"},
    {"--row-errors", &OptionTexts::RowErrors, "POLICY", BatchGroup,
     "fail (the default): a row with an error makes the exit status 1; ok: such rows are written with "
     "their error and the exit status stays 0"},
    {"--id-column", &OptionTexts::IdColumn, "NAME", BatchGroup,
     "The column whose text names a row in the messages (default: id, where the file has one)"},
    {"--as-of", &OptionTexts::AsOf, "DATE", OtherGroup, "Valuation date (default: today)"},
    {"--digits", &OptionTexts::Digits, "N", OtherGroup,
     "Decimals printed, 0 to 30 (default: 2; for the market rate and the risk figures 6)"},
};

class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Each option collects every value it is given, and an option given no value collects none, so
// that the program, not the library, says what is wrong in its own words.
std::vector<std::vector<std::string>> AddOptions(CLI::App& app) {
  std::vector<std::vector<std::string>> values(std::size(Options));
  for (std::size_t i = 0; i < std::size(Options); ++i) {
    const OptionSpec& spec = Options[i];
    // option_text in place of type_name: the help shows the value's kind alone.
    app.add_option(spec.Name, values[i], spec.Description)
        ->expected(0, 1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->option_text(spec.Kind ? spec.Kind : " ")
        ->group(spec.Group);
  }
  return values;
}

// What the library left for the program to judge: repeated and empty options, and arguments
// that belong to no option.
void ReadOptions(const CLI::App& app, const std::vector<std::vector<std::string>>& values,
                 OptionTexts& texts) {
  for (std::size_t i = 0; i < std::size(Options); ++i) {
    const OptionSpec& spec = Options[i];
    const std::size_t given = app.get_option(spec.Name)->count();
    if (given == 0) continue;
    if (given > 1) throw UsageError(std::string(spec.Name) + " is given more than once");
    const bool hasValue = !values[i].empty() && !values[i].front().empty();
    if (!spec.Kind && hasValue) throw UsageError(std::string(spec.Name) + " takes no value");
    if (spec.Kind && !hasValue) throw UsageError(std::string(spec.Name) + " needs a value");
    texts.*spec.Text = hasValue ? values[i].front() : std::string();
  }
  const std::vector<std::string> extra = app.remaining();
  if (!extra.empty()) {
    const std::string& first = extra.front();
    if (first.size() > 1 && first.front() == '-') throw UsageError(Quoted(first) + " is not an option");
    throw UsageError(Quoted(first) + " belongs to no option: each option takes one value");
  }
  const auto given = [](std::initializer_list<const std::optional<std::string>*> options) {
    std::size_t count = 0;
    for (const auto* option : options) count += option->has_value() ? 1U : 0U;
    return count;
  };
  if (given({&texts.Market, &texts.Clean, &texts.Dirty}) > 1)
    throw UsageError("give only one of --market, --clean and --dirty");
  if (texts.Csv) {
    for (const OptionSpec& spec : Options) {
      const bool ofOneBond = spec.Group == BondGroup || spec.Group == QuoteGroup;
      if (ofOneBond && texts.*spec.Text) {
        throw UsageError(std::string(spec.Name) + " cannot be given with --csv: the file holds the bonds");
      }
    }
    // Rows spread over machines and time zones would otherwise be valued each as of its own today.
    if (texts.Columns && !texts.AsOf)
      throw UsageError("--columns needs --as-of: rows priced apart must share one valuation date");
  } else {
    for (const auto& [text, name] :
         {std::pair{&texts.Columns, "--columns"}, std::pair{&texts.NoHeader, "--no-header"},
          std::pair{&texts.RowErrors, "--row-errors"}, std::pair{&texts.IdColumn, "--id-column"}}) {
      if (*text) throw UsageError(std::string(name) + " is for --csv");
    }
  }
}

// Whether rows written with an error make the exit status 1.
bool ReadRowErrorsFail(const std::optional<std::string>& text) {
  if (!text || *text == "fail") return true;
  if (*text == "ok") return false;
  throw UsageError("--row-errors: " + Quoted(*text) + " is neither fail nor ok");
}

int ReadDigits(const std::string& text) {
  const IntegerParse parsed = ParseInteger(text);
  if (text.empty() || parsed.ErrorPos != 0 || parsed.Value < 0 || parsed.Value > MaxFixedDigits) {
    throw UsageError("--digits: " + Quoted(text) + " is not a whole number from 0 to " +
                     std::to_string(MaxFixedDigits));
  }
  return parsed.Value;
}

// The method every bond is priced by unless a CSV row names its own.
MethodChoice ReadChoice(const OptionTexts& texts) {
  MethodChoice choice;
  if (texts.Method) {
    const MethodReading method = ReadMethod(*texts.Method);
    if (!method.Value) throw UsageError("--method: " + method.Failure);
    choice.Method = *method.Value;
  }
  if (texts.Basis) {
    const BasisReading basis = ReadBasis(*texts.Basis);
    if (!basis.Value) throw UsageError("--basis: " + basis.Failure);
    choice.Basis = *basis.Value;
  }
  choice.Risk = texts.Risk.has_value();
  if (choice.Method == PricingMethod::Estimate) {
    if (choice.Risk)
      throw UsageError("--risk needs --method market: the estimate gives no duration or convexity");
    // A file's rows may name the market's method, for which the basis is the default.
    if (texts.Basis && !texts.Csv) throw UsageError("--basis is for --method market");
  }
  return choice;
}

RunDates ReadRunDates(const std::optional<std::string>& asOf, const Clock& clock) {
  RunDates dates{clock.Today(), clock.CurrentYear()};
  if (asOf) {
    const auto date = ReadDate(*asOf, dates.CurrentYear);
    if (!date) throw UsageError("--as-of: " + Quoted(*asOf) + " is not a valid date");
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
    case Field::Method:
      return "--method";
    case Field::Basis:
      return "--basis";
    case Field::Issue:
      return "--issue";
    case Field::FirstCoupon:
      return "--first-coupon";
    case Field::LastCoupon:
      return "--last-coupon";
    case Field::Redemption:
      return "--redemption";
    case Field::Quote:
      break;
  }
  return quote == Quote::MarketRate ? "--market" : quote == Quote::CleanPrice ? "--clean" : "--dirty";
}

int PriceOne(const OptionTexts& texts, const RunDates& dates, const MethodChoice& choice,
             std::optional<int> digits, std::ostream& out, std::ostream& err) {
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
  const auto optional = [](const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
  };
  // The valuation date of this one bond is the run's, so the bond carries no as-of text.
  const Answer answer = Evaluate(BondTexts{*texts.Par,
                                           *texts.Coupon,
                                           *texts.Frequency,
                                           *texts.Maturity,
                                           given,
                                           {},
                                           {},
                                           {},
                                           optional(texts.Issue),
                                           optional(texts.FirstCoupon),
                                           optional(texts.LastCoupon),
                                           optional(texts.Redemption)},
                                 quote, dates, choice);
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
  if (choice.Risk) {
    const int places = digits.value_or(6);
    text += "\nduration ";
    AppendFixed(text, answer.Risk.Duration, places);
    text += "\nmodified ";
    AppendFixed(text, answer.Risk.ModifiedDuration, places);
    text += "\nconvexity ";
    AppendFixed(text, answer.Risk.Convexity, places);
  }
  out << text << '\n';
  out.flush();
  if (!out) {
    err << Program << ": cannot write the output\n";
    return ExitIncomplete;
  }
  return ExitSuccess;
}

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
  out.flush();
  if (summary.OutputFailed || !out) {
    err << Program << ": cannot write the output\n";
    return ExitIncomplete;
  }
  if (!summary.ReadFailure.empty()) {
    err << Program << ": cannot read " << (path == "-" ? "standard input" : "'" + path + "'") << ": "
        << summary.ReadFailure << '\n';
    return ExitIncomplete;
  }
  if (summary.Stopped) return ExitIncomplete;
  return summary.FailedRows > 0 && rowErrorsFail ? ExitNoResult : ExitSuccess;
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

}  // namespace

int RunPriceCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                    const Clock& clock) {
  CLI::App app(
      "Prices a bond by the Parvion calculator's method or the market's as of any date, finds the market "
      "rate that gives a price, or does either for every row of a CSV file.\n\n"
      "  parvion-price --par 1000 --coupon 5.25 --frequency 2 --maturity 8/1/30 --market 4.68\n"
      "  parvion-price --par 1000 --coupon 5.25 --frequency 2 --maturity 8/1/30 --clean 1027.36\n"
      "  parvion-price --method market --par 1000 --coupon 5.25 --frequency 2 --maturity 8/1/30 --market "
      "4.68 "
      "--risk\n"
      "  parvion-price --method market --par 1000 --coupon 5.25 --frequency 2 --maturity 8/1/27 --redemption "
      "102 --clean 1027.69\n"
      "  parvion-price --csv bonds.csv > priced.csv",
      Program);
  OptionTexts texts;
  const std::vector<std::vector<std::string>> values = AddOptions(app);
  app.set_version_flag("--version", std::string(Program) + " " + PARVION_VERSION,
                       "Print the version and exit");
  app.allow_extras();
  app.footer(
      "Exit status: 0 when every result was given (or, with --row-errors ok, every row written); 1 when "
      "every row was written but some carry an error, or no market rate gives the price; 2 for a usage "
      "error; 3 when the output is incomplete (input that could not be read, a header that names no bond, "
      "output that could not be written).\nSee parvion-price(1) for the two methods, their formulas and the "
      "CSV columns.");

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
      // Not met with these options, which leave every judgement to the program; kept for safety.
      throw UsageError("the options cannot be read: " + std::string(e.what()));
    }
    ReadOptions(app, values, texts);
    const RunDates dates = ReadRunDates(texts.AsOf, clock);
    const std::optional<int> digits = texts.Digits ? std::optional(ReadDigits(*texts.Digits)) : std::nullopt;
    const MethodChoice choice = ReadChoice(texts);
    if (texts.Csv) {
      const bool rowErrorsFail = ReadRowErrorsFail(texts.RowErrors);
      CsvSettings settings{dates, digits, {}, !texts.NoHeader, choice, texts.IdColumn.value_or("")};
      if (texts.Columns) settings.Columns = ReadColumns(*texts.Columns, settings);
      return PriceFile(*texts.Csv, in, settings, rowErrorsFail, out, err);
    }
    if (!texts.Par && !texts.Coupon && !texts.Frequency && !texts.Maturity && !texts.Market && !texts.Clean &&
        !texts.Dirty) {
      throw UsageError(
          "give a bond (--par, --coupon, --frequency, --maturity and one of --market, --clean, "
          "--dirty) or --csv FILE");
    }
    return PriceOne(texts, dates, choice, digits, out, err);
  } catch (const UsageError& e) {
    err << Program << ": " << e.what() << "\nRun '" << Program << " --help' for the options.\n";
    return ExitUsage;
  }
}

}  // namespace parvion
