// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BondReading.h"

namespace CLI {
class App;
}

namespace parvion {

inline constexpr const char* Program = "parvion-price";

// A command line the program refuses, with its reason.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every option as its text: the program's own readers decide what a number or a date is.
struct OptionTexts {
  // --call given more than once: its values joined by ';', as a file's calls column holds them.
  std::optional<std::string> Par, Coupon, Frequency, Maturity, Issue, FirstCoupon, LastCoupon, Redemption,
      Call, Market, Clean, Dirty, Discount, Security, Method, Basis, Risk, CouponDates, Schedule, Csv,
      Columns, NoHeader, RowErrors, IdColumn, Strict, Output, MaxMessages, AsOf, Digits;
};

// The option library splits the command line into options and their values; the program judges
// them, so that each message is in its words and names the option. `app` describes the options and
// their help; Read then takes the texts given.
class CommandOptions {
 public:
  explicit CommandOptions(CLI::App& app);
  // Refuses an option given twice, a value missing or one given to a flag, a text that belongs to
  // no option, and options that do not go together.
  OptionTexts Read() const;

 private:
  CLI::App& app_;
  std::vector<std::vector<std::string>> values_;  // per option, each value it collected
};

// The one bond of the command line as texts, by input: the quote is the one of --market, --clean,
// --dirty and --discount that is given.
BondTexts TextsOf(const OptionTexts& texts);
QuoteKind QuoteOf(const OptionTexts& texts);

// The option that gives an input.
std::string_view OptionFor(Input input, QuoteKind quote);

}  // namespace parvion
