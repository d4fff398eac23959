// SPDX-License-Identifier: MIT
#include "CommandOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "DayBasis.h"
#include "MessageText.h"

namespace parvion {

namespace {

// Turns a command line into the texts of one bond or of a CSV run, driven by one table that ties
// an option's name to the member holding its text, its help and the input it supplies. The
// constructor registers the table with the CLI11 app, which must parse the arguments before Read
// collects the values and throws UsageError for wrong use. TextsOf and QuoteOf walk the same table
// to pick out the bond and its kind of quote, and OptionFor goes back from a refused input to the
// option to name.
constexpr const char* BondGroup = "The bond";
constexpr const char* QuoteGroup = "One of";
constexpr const char* MethodGroup = "The method";
constexpr const char* BatchGroup = "A CSV file";
constexpr const char* OtherGroup = "Options";

struct OptionSpec {
  const char* Name;
  // A pointer to the member of OptionTexts that keeps this option's text. Read writes through it
  // and the other functions read through it, so a new option needs no branch of its own there.
  std::optional<std::string> OptionTexts::*Text;
  const char* Kind;  // what the value is; none for an option that takes no value
  // More than a heading in the help: OfOneBond decides by it which options describe a single bond
  // and so are refused beside --csv.
  const char* Group;
  const char* Description;
  // Must be set for every row in the two groups of one bond, because TextsOf uses it without a
  // check. Rows such as --risk, which supply no input of a bond, leave it empty.
  std::optional<Input> Gives{};  // the input whose refusal names this option
  // Set only on the options that give the quote. They share one input, and this tells them apart.
  std::optional<QuoteKind> Quote{};
  // The values of a repeatable option are joined with ';' into one text; any other option given
  // twice is refused.
  bool Repeatable = false;  // given once for each of its values
};

// The options, in the order of the help.
constexpr OptionSpec Options[] = {
    {"--par", &OptionTexts::Par, "DOLLARS", BondGroup, "Par value in dollars, 0 or more", Input::Par},
    {"--coupon", &OptionTexts::Coupon, "PERCENT", BondGroup, "Coupon rate in percent per year, 0 to 100",
     Input::Coupon},
    {"--frequency", &OptionTexts::Frequency, "N", BondGroup,
     "Coupon payments per year, 0 to 12 (0: a zero-coupon bond)", Input::Frequency},
    {"--maturity", &OptionTexts::Maturity, "DATE", BondGroup,
     "Maturity date: m/d/yy, m/d/yyyy, m/d or yyyy-mm-dd", Input::Maturity},
    {"--issue", &OptionTexts::Issue, "DATE", BondGroup,
     "Issue date, with --first-coupon: an odd first period (--method market)", Input::Issue},
    {"--first-coupon", &OptionTexts::FirstCoupon, "DATE", BondGroup,
     "First coupon date, after an odd first period from --issue (--method market)", Input::FirstCoupon},
    {"--last-coupon", &OptionTexts::LastCoupon, "DATE", BondGroup,
     "Last regular coupon date before an odd last period to maturity (--method market)", Input::LastCoupon},
    {"--redemption", &OptionTexts::Redemption, "PRICE", BondGroup,
     "Repaid at maturity per 100 of par (default 100; --method market, or discount paper)",
     Input::Redemption},
    {"--call", &OptionTexts::Call, "DATE@PRICE", BondGroup,
     "A date the bond may be repaid early at a price per 100 of par, once for each call: the yields or "
     "prices to each call and the worst (--method market)",
     Input::Calls, std::nullopt, true},
    {"--market", &OptionTexts::Market, "PERCENT", QuoteGroup,
     "Market rate in percent (0 to 100 for the estimate): the prices", Input::Quote, QuoteKind::MarketRate},
    {"--clean", &OptionTexts::Clean, "DOLLARS", QuoteGroup,
     "Clean price in dollars: the market rate that gives it", Input::Quote, QuoteKind::CleanPrice},
    {"--dirty", &OptionTexts::Dirty, "DOLLARS", QuoteGroup,
     "Dirty price in dollars: the market rate that gives it", Input::Quote, QuoteKind::DirtyPrice},
    {"--discount", &OptionTexts::Discount, "PERCENT", QuoteGroup,
     "Discount rate in percent of discount paper: its price", Input::Quote, QuoteKind::DiscountRate},
    {"--security", &OptionTexts::Security, "KIND", MethodGroup,
     "bond (the default), discount (Treasury bills, commercial paper) or at-maturity (interest paid at "
     "maturity, from --issue)",
     Input::Security},
    {"--method", &OptionTexts::Method, "METHOD", MethodGroup,
     "estimate (the calculator's, the default) or market (the market's: coupon dates and a day-count basis)",
     Input::Method},
    // The bases are listed from their table.
    {"--basis", &OptionTexts::Basis, "N", MethodGroup,
     "Day-count basis of the market's method: ", Input::Basis},
    {"--risk", &OptionTexts::Risk, nullptr, MethodGroup,
     "Also the Macaulay and modified durations and the convexity (--method market)"},
    {"--coupon-dates", &OptionTexts::CouponDates, nullptr, MethodGroup,
     "Also the coupon dates around the valuation date, the coupons left and the period's days (--method "
     "market)"},
    {"--schedule", &OptionTexts::Schedule, nullptr, MethodGroup,
     "Instead the bond's payments left as CSV: date, days, periods, amount, discount factor, present value "
     "(--method market)"},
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
    {"--strict", &OptionTexts::Strict, nullptr, BatchGroup,
     "A last line without its line end, or an input that shrinks while it is read, stops the run (exit "
     "status 3); without --strict each is a warning"},
    {"--output", &OptionTexts::Output, "FILE", BatchGroup,
     "Write to FILE, through a file beside it put in its place only once every row is written"},
    {"--max-messages", &OptionTexts::MaxMessages, "N", BatchGroup,
     "Messages for rows with an error, at most (default 200); one line counts the rest"},
    {"--as-of", &OptionTexts::AsOf, "DATE", OtherGroup,
     "Valuation date, whose year decides two-digit and missing years (default: today; needed with "
     "--no-header, --columns and standard input unless the rows have an as_of column)",
     Input::ValuationDate},
    {"--digits", &OptionTexts::Digits, "N", OtherGroup,
     "Decimals printed, 0 to 30 (default: 2; for the market rate and the risk figures 6)"},
};

// The text for --basis ends in a colon and a space, and the list of bases is appended to it here,
// so the help follows the table of bases.
std::string Description(const OptionSpec& spec) {
  return spec.Gives == Input::Basis ? spec.Description + DayBasisList(true) : spec.Description;
}

// Compares addresses, not characters. That works because the rows of the table use these same
// constants; a row with its heading written out as a literal could fail to match.
bool OfOneBond(const OptionSpec& spec) { return spec.Group == BondGroup || spec.Group == QuoteGroup; }

// Options that do not go together, or belong to --csv alone.
void CheckCombinations(const OptionTexts& texts) {
  // Counts the options that were given, whatever their text: one that takes no value is present
  // with an empty text, so presence is the only thing to test.
  const auto given = [](std::initializer_list<const std::optional<std::string>*> options) {
    std::size_t count = 0;
    for (const auto* option : options) count += option->has_value() ? 1U : 0U;
    return count;
  };
  // Checked with or without --csv, and ahead of it, so two quotes beside a file are reported as
  // two quotes.
  if (given({&texts.Market, &texts.Clean, &texts.Dirty, &texts.Discount}) > 1)
    throw UsageError("give only one of --market, --clean, --dirty and --discount");
  if (texts.Csv) {
    // Needs its own test because its group is the method's, which the loop below lets through:
    // --method, --basis and --risk may go with a file.
    if (texts.Schedule) throw UsageError("--schedule is for one bond: it prints that bond's payments");
    for (const OptionSpec& spec : Options) {
      if (OfOneBond(spec) && texts.*spec.Text) {
        throw UsageError(std::string(spec.Name) + " cannot be given with --csv: the file holds the bonds");
      }
    }
    // The checks that follow are for a run without a file and would refuse the very options that
    // belong to one.
    return;
  }
  // Kept by hand beside the table: an option that makes sense only with a file has to be added
  // here as well to be refused without one.
  for (const auto& [text, name] :
       {std::pair{&texts.Columns, "--columns"}, std::pair{&texts.NoHeader, "--no-header"},
        std::pair{&texts.RowErrors, "--row-errors"}, std::pair{&texts.IdColumn, "--id-column"},
        std::pair{&texts.Strict, "--strict"}, std::pair{&texts.Output, "--output"},
        std::pair{&texts.MaxMessages, "--max-messages"}}) {
    if (*text) throw UsageError(std::string(name) + " is for --csv");
  }
}

}  // namespace

// Each option collects every value it is given, and an option given no value collects none, so
// that the program, not the library, says what is wrong in its own words.
CommandOptions::CommandOptions(CLI::App& app) : app_(app), values_(std::size(Options)) {
  // The library keeps a reference to values_[i] and fills it while parsing, so values_ gets its
  // full size before the loop and must not grow afterwards. Entry i belongs to row i of the table,
  // which Read relies on.
  for (std::size_t i = 0; i < std::size(Options); ++i) {
    const OptionSpec& spec = Options[i];
    // option_text in place of type_name: the help shows the value's kind alone.
    app.add_option(spec.Name, values_[i], Description(spec))
        ->expected(0, 1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->option_text(spec.Kind ? spec.Kind : " ")
        ->group(spec.Group);
  }
}

// Call it after the app has parsed. Options are checked one by one in table order, then the
// leftover arguments, then the combinations, so a missing value is reported before a clash between
// options.
OptionTexts CommandOptions::Read() const {
  OptionTexts texts;
  for (std::size_t i = 0; i < std::size(Options); ++i) {
    const OptionSpec& spec = Options[i];
    const std::size_t given = app_.get_option(spec.Name)->count();
    // The member stays unset, which is how the later checks know that the option was not given.
    if (given == 0) continue;
    if (given > 1 && !spec.Repeatable) throw UsageError(std::string(spec.Name) + " is given more than once");
    const std::vector<std::string>& values = values_[i];
    // True when there is a value for each time the option was given and none of them is empty, so
    // --par "" counts as having no value.
    const bool hasValue = values.size() == given &&
                          std::none_of(values.begin(), values.end(), [](const auto& v) { return v.empty(); });
    const bool anyValue = std::any_of(values.begin(), values.end(), [](const auto& v) { return !v.empty(); });
    if (!spec.Kind && anyValue) throw UsageError(std::string(spec.Name) + " takes no value");
    if (spec.Kind && !hasValue) throw UsageError(std::string(spec.Name) + " needs a value");
    // Stays empty for an option that takes no value, yet is still stored, and that marks the
    // option as given. Two calls, "A@101" and "B@100", become "A@101;B@100", the form in which
    // calls are read. No value is empty here, so an empty text can only mean the first one.
    std::string text;
    for (const std::string& value : spec.Kind ? values : std::vector<std::string>{})
      text += (text.empty() ? "" : ";") + value;
    texts.*spec.Text = std::move(text);
  }
  // What the parser could assign to no option. In "--par 100 200" the 200 ends up here, because an
  // option takes one value at a time.
  const std::vector<std::string> extra = app_.remaining();
  if (!extra.empty()) {
    const std::string& first = extra.front();
    // A lone "-" is no misspelt option, since it is also the name for standard input, so it gets
    // the message for a stray value.
    if (first.size() > 1 && first.front() == '-') throw UsageError(Quoted(first) + " is not an option");
    throw UsageError(Quoted(first) + " belongs to no option: each option takes one value");
  }
  CheckCombinations(texts);
  return texts;
}

// The result holds views into the strings of texts, which must outlive it and stay unchanged.
// Inputs without an option stay empty, and so do the method, basis, security and valuation date,
// which are given for the run and not for the bond.
BondTexts TextsOf(const OptionTexts& texts) {
  BondTexts bond{};
  for (const OptionSpec& spec : Options) {
    if (OfOneBond(spec) && texts.*spec.Text) bond[IndexOf(*spec.Gives)] = *(texts.*spec.Text);
  }
  return bond;
}

// Takes the first quote option in table order. Read has already refused more than one, so the
// order cannot change the answer; with none given there is nothing to price or solve, and it
// throws.
QuoteKind QuoteOf(const OptionTexts& texts) {
  for (const OptionSpec& spec : Options) {
    if (spec.Quote && texts.*spec.Text) return *spec.Quote;
  }
  throw UsageError("one of --market, --clean, --dirty and --discount is needed");
}

// The kind of quote matters only for the quote itself: with a clean price, the row of --market is
// passed over and --clean is returned. For any other input the first row that supplies it is
// enough.
std::string_view OptionFor(Input input, QuoteKind quote) {
  for (const OptionSpec& spec : Options) {
    if (spec.Gives == input && (!spec.Quote || spec.Quote == quote)) return spec.Name;
  }
  // No option supplies this input, so the message is given in the name of the program.
  return Program;
}

}  // namespace parvion
