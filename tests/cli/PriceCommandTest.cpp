// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "DateText.h"
#include "FixedClock.h"
#include "FixedText.h"
#include "NumberText.h"
#include "PriceCommand.h"
#include "Valuation.h"

namespace parvion {
namespace {

// Holds what one run of the command leaves behind. Both texts are copies taken from the streams
// after the call, so an Outcome stays valid once RunWith's local streams are gone.
struct Outcome {
  // Three values are pinned by the rows below: 0 for an answer, 1 where a bond's price leads to no
  // market rate, and 2 where the arguments themselves are refused.
  int status;
  std::string out;
  std::string err;
};

// The command as the program runs it, on a clock that says 1 January 2025.
Outcome RunWith(const std::vector<std::string>& args, const std::string& input = "") {
  // Slot 0 is the program name, as in a real main, so the caller's arguments start at index 1.
  std::vector<const char*> argv{"parvion-price"};
  // The pointers borrow the caller's strings, so the loop variable has to stay a reference. A copy
  // would die at the end of its turn and leave a dangling pointer in argv. No null pointer closes
  // the array, so the count passed below is what bounds it.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  // A string stream stands in for standard input. The rows that name "--csv -" pass no input, so
  // the refusals they pin do not depend on any row of a file.
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  // Tests that leave out --as-of get their valuation date from this clock. That keeps the pinned
  // figures from drifting with the day on which the tests run.
  const FixedClock clock;
  // The count includes the program name. argv must not grow after data() is taken, since growth
  // could move the array.
  const int status = RunPriceCommand(static_cast<int>(argv.size()), argv.data(), in, out, err, clock);
  return {status, out.str(), err.str()};
}

// Used for failure messages only. Each argument gets a space in front and no quotes, so an empty
// argument shows just as an extra space, and an argument holding a space looks like two.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += " " + arg;
  return text;
}

// The worked bond (5.25% semi-annual, maturing 1 August 2030, 1000 par) unless told otherwise.
std::vector<std::string> Bond(std::vector<std::string> more, const char* frequency = "2",
                              const char* maturity = "8/1/30", const char* par = "1000",
                              const char* coupon = "5.25") {
  // The parameters come in the order in which rows tend to change them (frequency, maturity, par,
  // coupon), not in the order of the options here. Bond({"--market", "4"}, "2", "8/1/30", "12a",
  // "5") therefore sets par to 12a and coupon to 5. Change one of these four through its
  // parameter, because an option added a second time through more would be a repeat, which the
  // command refuses for options such as --market.
  std::vector<std::string> args{"--par",       par,       "--coupon",   coupon,
                                "--frequency", frequency, "--maturity", maturity};
  // The extra arguments go last and unchanged. Rows rely on this: Bond({"--digits", "3",
  // "--market"}) ends in an option with nothing after it, which is how the value missing at the
  // end is tested.
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One table row: the arguments and the complete answer expected for them. Rows are filled by
// position, so a field added or moved here shifts the meaning of every table below.
struct Invocation {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique within its table. The same name may appear in two tables, as zero_coupon
  // does in Prices and Solves, because the table's own prefix tells them apart.
  const char* name;
  std::vector<std::string> args;
  int status;
  // Compared as a whole, line ends included, so an extra or reordered line fails the row. Refused
  // rows expect it empty: nothing may reach standard output before the command gives up.
  std::string out;  // exactly
  // Lines after the first are not compared, so text that follows the message can change without
  // touching the tables. An empty value is stricter: it demands that nothing at all was written to
  // the error stream.
  std::string err;  // the message after "parvion-price: ", up to its first line end
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Invocation. Without it a row would be printed as a dump of its bytes, pointers included, in test
// listings and failure messages.
void PrintTo(const Invocation& row, std::ostream* out) { *out << row.name; }

// Carries no state of its own; a row reaches the test through GetParam. Each table below
// instantiates it under a different prefix, which gives full names such as
// Prices/PriceCommandTest.AnswersAsPinned/zero_coupon.
class PriceCommandTest : public testing::TestWithParam<Invocation> {};

// The single body behind all the tables. The row is run once, then status, standard output and
// error text are checked separately with EXPECT, so one run reports each part that differs instead
// of stopping at the first.
TEST_P(PriceCommandTest, AnswersAsPinned) {
  const Invocation& c = GetParam();
  const Outcome run = RunWith(c.args);
  // The error text is added to this message because a wrong status usually means an unexpected
  // refusal, and the refusal's wording says which option caused it.
  EXPECT_EQ(run.status, c.status) << Joined(c.args) << "\n" << run.err;
  EXPECT_EQ(run.out, c.out) << Joined(c.args);
  if (c.err.empty()) {
    EXPECT_EQ(run.err, "") << Joined(c.args);
  } else {
    // When the text has no line end, find gives npos and substr keeps the whole text, so a message
    // without a closing newline is still compared. An empty error text fails here too, as it lacks
    // the prefix.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "parvion-price: " + c.err) << Joined(c.args);
  }
}

// Expected prices are the worked figures of the method (1027.3606 / 22.0637 / 1049.4243 on
// 1 January 2025; 775.3548 zero-coupon; 11 x 26.25 + 1000 at a market rate of 0).
const char* const Worked = "clean 1027.36\naccrued 22.06\ndirty 1049.42\n";
// These rows name no method and so pin the estimate. From 1 January 2025 to 1 August 2030 is 2038
// days, or 11.1595 half-years of 182.625 days: 11 whole periods, and 1 - 0.1595 = 0.8405 of a
// 26.25 coupon accrued, which is 22.06. At frequency 0 the 5.25 coupon stays in the arguments but
// has no effect: 1000 / 1.0234^11 = 775.35. On the maturity date itself no time is left, so one
// full coupon, 26.25, counts as accrued.
INSTANTIATE_TEST_SUITE_P(
    Prices, PriceCommandTest,
    testing::Values(
        Invocation{"worked_example", Bond({"--market", "4.68", "--as-of", "1/1/25"}), 0, Worked, ""},
        Invocation{"as_of_defaults_to_today", Bond({"--market", "4.68"}), 0, Worked, ""},
        Invocation{"iso_dates", Bond({"--market", "4.68", "--as-of", "2025-01-01"}, "2", "2030-08-01"), 0,
                   Worked, ""},
        Invocation{"four_digit_years", Bond({"--market", "4.68", "--as-of", "1/1/2025"}, "2", "8/1/2030"), 0,
                   Worked, ""},
        Invocation{"options_with_equals",
                   {"--par=1000", "--coupon=5.25", "--frequency=2", "--maturity=8/1/30", "--market=4.68"},
                   0,
                   Worked,
                   ""},
        Invocation{"zero_coupon", Bond({"--market", "4.68"}, "0"), 0,
                   "clean 775.35\naccrued 0.00\ndirty 775.35\n", ""},
        Invocation{"market_rate_zero", Bond({"--market", "0"}), 0,
                   "clean 1288.75\naccrued 22.06\ndirty 1310.81\n", ""},
        Invocation{"zero_coupon_at_market_zero", Bond({"--market", "0"}, "0"), 0,
                   "clean 1000.00\naccrued 0.00\ndirty 1000.00\n", ""},
        Invocation{"matures_on_the_valuation_date", Bond({"--market", "4.68"}, "2", "1/1/25"), 0,
                   "clean 1000.00\naccrued 26.25\ndirty 1026.25\n", ""},
        // A month on, 2007 days are 10.99 half-years: one whole period fewer, nearly a coupon less accrued.
        Invocation{"another_valuation_date", Bond({"--market", "4.68", "--as-of", "2/1/25"}), 0,
                   "clean 1025.15\naccrued 0.27\ndirty 1025.42\n", ""},
        Invocation{"digits_0_as_the_window_shows", Bond({"--market", "4.68", "--digits", "0"}), 0,
                   "clean 1027\naccrued 22\ndirty 1049\n", ""},
        Invocation{"digits_4", Bond({"--market", "4.68", "--digits", "4"}), 0,
                   "clean 1027.3606\naccrued 22.0637\ndirty 1049.4243\n", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// The way back from a price to a rate under the estimate. Rates print with six decimals by
// default, prices with two, so the first rows give prices to many decimals to get 4.680000 back.
// The price falls as the rate rises, so the prices at 0 and at 100 bound what can be solved:
// 1288.75 still gives rate 0, and 1288.76 gives status 1. With 59 days to 1 March 2025 no whole
// half-year is left to discount, so the price is par at every rate and names none.
INSTANTIATE_TEST_SUITE_P(
    Solves, PriceCommandTest,
    testing::Values(
        Invocation{"clean_price", Bond({"--clean", "1027.3606374260", "--as-of", "1/1/25"}), 0,
                   "market 4.680000\n", ""},
        Invocation{"dirty_price", Bond({"--dirty", "1049.4242924568"}), 0, "market 4.680000\n", ""},
        Invocation{"zero_coupon", Bond({"--clean", "775.354766397"}, "0"), 0, "market 4.680000\n", ""},
        Invocation{"rate_zero", Bond({"--clean", "1288.75"}), 0, "market 0.000000\n", ""},
        Invocation{"digits", Bond({"--clean", "1027.36", "--digits", "2"}), 0, "market 4.68\n", ""},
        Invocation{"price_above_every_rate", Bond({"--clean", "1288.76"}), 1, "",
                   "--clean: no market rate from 0 to 100 gives 1288.76: the clean price runs from "
                   "63.4540663968343 at 100 to 1288.75 at 0"},
        Invocation{
            "negative_price", Bond({"--dirty", "-1"}), 1, "",
            "--dirty: no market rate from 0 to 100 gives -1: the dirty price runs from 85.5177214276351 at "
            "100 to 1310.8136550308 at 0"},
        Invocation{"no_whole_period_left", Bond({"--clean", "1000"}, "2", "3/1/25"), 1, "",
                   "--clean: the clean price is 1000 at every market rate, so it tells no rate"},
        Invocation{"zero_coupon_no_whole_half_year_left", Bond({"--dirty", "990"}, "0", "3/1/25"), 1, "",
                   "--dirty: the dirty price is 1000 at every market rate, so it tells no rate"}),
    [](const auto& row) { return std::string(row.param.name); });

// Refusals of the arguments themselves: status 2, nothing on standard output, and a message that
// names the option and quotes the text as typed. An empty value counts as no value and not as a
// bad number. A maturity before the valuation date is refused, while one on that date is priced by
// the estimate, as a row of Prices shows. The limit of 0 to 100 on --market belongs to the
// estimate; the market's method takes -1 in a table further down.
INSTANTIATE_TEST_SUITE_P(
    UsageErrors, PriceCommandTest,
    testing::Values(
        Invocation{"par_with_letters", Bond({"--market", "4"}, "2", "8/1/30", "12a", "5"), 2, "",
                   "--par: '12a' is not a number"},
        Invocation{"par_with_thousands_comma", Bond({"--market", "4"}, "2", "8/1/30", "10,000", "5"), 2, "",
                   "--par: '10,000' is not a number"},
        Invocation{"par_trailing_space", Bond({"--market", "4"}, "2", "8/1/30", "1000 ", "5"), 2, "",
                   "--par: '1000 ' is not a number"},
        Invocation{"par_negative", Bond({"--market", "4"}, "2", "8/1/30", "-1", "5"), 2, "",
                   "--par: '-1' is negative"},
        Invocation{"coupon_above_100", Bond({"--market", "4"}, "2", "8/1/30", "1", "100.5"), 2, "",
                   "--coupon: '100.5' is outside 0 to 100"},
        Invocation{"coupon_negative", Bond({"--market", "4"}, "2", "8/1/30", "1", "-0.5"), 2, "",
                   "--coupon: '-0.5' is outside 0 to 100"},
        Invocation{"frequency_13", Bond({"--market", "4"}, "13"), 2, "",
                   "--frequency: '13' is outside 0 to 12"},
        Invocation{"frequency_negative", Bond({"--market", "4"}, "-1"), 2, "",
                   "--frequency: '-1' is outside 0 to 12"},
        Invocation{"frequency_not_whole", Bond({"--market", "4"}, "2.5"), 2, "",
                   "--frequency: '2.5' is not a whole number"},
        Invocation{"maturity_not_a_date", Bond({"--market", "4"}, "2", "13/1/30"), 2, "",
                   "--maturity: '13/1/30' is not a valid date"},
        Invocation{"maturity_iso_not_a_day", Bond({"--market", "4"}, "2", "2030-02-30"), 2, "",
                   "--maturity: '2030-02-30' is not a valid date"},
        Invocation{"maturity_before_valuation", Bond({"--market", "4"}, "2", "12/31/24"), 2, "",
                   "--maturity: '12/31/24' is 12/31/2024, before the valuation date 1/1/2025"},
        Invocation{"maturity_before_as_of", Bond({"--market", "4", "--as-of", "9/1/30"}), 2, "",
                   "--maturity: '8/1/30' is 8/1/2030, before the valuation date 9/1/2030"},
        Invocation{"market_above_100", Bond({"--market", "101"}), 2, "",
                   "--market: '101' is outside 0 to 100"},
        Invocation{"market_negative", Bond({"--market", "-1"}), 2, "", "--market: '-1' is outside 0 to 100"},
        Invocation{"market_empty", Bond({"--market", ""}), 2, "", "--market needs a value"},
        Invocation{"clean_not_a_number", Bond({"--clean", "abc"}), 2, "", "--clean: 'abc' is not a number"},
        Invocation{"as_of_not_a_date", Bond({"--market", "4", "--as-of", "yesterday"}), 2, "",
                   "--as-of: 'yesterday' is not a valid date"},
        Invocation{"digits_above_30", Bond({"--market", "4", "--digits", "31"}), 2, "",
                   "--digits: '31' is not a whole number from 0 to 30"},
        Invocation{"digits_not_a_number", Bond({"--market", "4", "--digits", "two"}), 2, "",
                   "--digits: 'two' is not a whole number from 0 to 30"},
        Invocation{"missing_maturity",
                   {"--par", "1", "--coupon", "5", "--frequency", "2", "--market", "4"},
                   2,
                   "",
                   "--maturity is missing"},
        Invocation{"missing_rate_or_price", Bond({}), 2, "",
                   "one of --market, --clean, --dirty and --discount is needed"},
        Invocation{"market_and_clean", Bond({"--market", "4", "--clean", "1000"}), 2, "",
                   "give only one of --market, --clean, --dirty and --discount"},
        Invocation{"bond_and_csv", Bond({"--market", "4", "--csv", "-"}), 2, "",
                   "--par cannot be given with --csv: the file holds the bonds"},
        Invocation{"option_twice", Bond({"--market", "4", "--market", "5"}), 2, "",
                   "--market is given more than once"},
        Invocation{"unknown_option", Bond({"--market", "4", "--yield", "5"}), 2, "",
                   "'--yield' is not an option"},
        Invocation{
            "nothing",
            {},
            2,
            "",
            "give a bond (--par, --coupon, --frequency, --maturity and one of --market, --clean, --dirty) "
            "or --csv FILE"}),
    [](const auto& row) { return std::string(row.param.name); });

// Discount paper, interest paid at maturity and a bond's calls, as of 1 January 2025. The prices and
// rates are the formulas' (docs/parvion-price.1), which the tests of the core hold to QuantLib and a
// spreadsheet engine's functions.
const std::vector<std::string> Bill{"--security", "discount", "--par",   "1000",
                                    "--maturity", "6/1/25",   "--basis", "2"};
// Interest runs from the issue date, so this paper needs --issue where a bond does not. On basis
// 2, actual/360, the 184 days from 1 July 2024 to 1 January 2025 accrue 1000 x 5% x 184 / 360 =
// 25.56, the accrued figure pinned below.
const std::vector<std::string> Note{"--security", "at-maturity", "--par",      "1000",   "--coupon", "5",
                                    "--issue",    "7/1/24",      "--maturity", "7/1/25", "--basis",  "2"};
// Takes the base arguments by value, so the shared Bill and Note are never changed and each row
// starts from the same paper. Options are added without looking for repeats, which is what lets
// the row security_twice give --security a second time.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}
// The bill has 151 days left. At a discount of 4 it costs 1000 x (1 - 0.04 x 151 / 360) = 983.22;
// the gain over that price, scaled by 360 / 151, is the yield 4.068256, and scaled by 365 / 151
// the equivalent 4.124760. Calls print in date order however they were given, by repeated options
// or joined with a semicolon. The worst line holds the lowest figure among maturity and the calls,
// with its date: of 4.432697, 4.335229 and 4.293878 it takes the last.
INSTANTIATE_TEST_SUITE_P(
    Securities, PriceCommandTest,
    testing::Values(
        Invocation{"bill_from_its_discount", With(Bill, {"--discount", "4"}), 0,
                   "clean 983.22\nyield 4.068256\nequivalent 4.124760\n", ""},
        Invocation{"bill_from_its_price", With(Bill, {"--clean", "983"}), 0,
                   "discount 4.052980\nyield 4.123072\nequivalent 4.180337\n", ""},
        // Over a year to maturity there is no bond-equivalent yield.
        Invocation{"paper_over_a_year",
                   {"--security", "discount", "--par", "1000", "--maturity", "6/1/26", "--clean", "950"},
                   0,
                   "discount 3.536822\nyield 3.722970\n",
                   ""},
        Invocation{"interest_at_maturity_from_a_rate", With(Note, {"--market", "4.5"}), 0,
                   "clean 1001.89\naccrued 25.56\ndirty 1027.45\n", ""},
        Invocation{"interest_at_maturity_from_a_price", With(Note, {"--dirty", "1020"}), 0,
                   "market 5.985267\n", ""},
        Invocation{
            "calls_from_a_rate",
            Bond({"--method", "market", "--call", "8/1/27@102", "--call", "8/1/28@101", "--market", "4.68"}),
            0,
            "clean 1027.69\naccrued 21.83\ndirty 1049.51\ncall 2027-08-01 102.00 1031.43\n"
            "call 2028-08-01 101.00 1027.04\nworst 1027.04 2028-08-01\n",
            ""},
        Invocation{"calls_from_a_price_in_any_order",
                   Bond({"--method", "market", "--call", "8/1/28@101;8/1/27@102", "--clean", "1040"}), 0,
                   "market 4.432697\ncall 2027-08-01 102.00 4.335229\ncall 2028-08-01 101.00 4.293878\n"
                   "worst 4.293878 2028-08-01\n",
                   ""},
        Invocation{"maturity_the_worst",
                   Bond({"--method", "market", "--call", "8/1/27@102", "--clean", "1027.69"}), 0,
                   "market 4.679905\ncall 2027-08-01 102.00 4.831428\nworst 4.679905 2030-08-01\n", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// What belongs to another kind of security, or does not describe one, is named with its option.
INSTANTIATE_TEST_SUITE_P(
    SecurityErrors, PriceCommandTest,
    testing::Values(
        Invocation{"security_twice", With(Bill, {"--security", "bill", "--discount", "4"}), 2, "",
                   "--security is given more than once"},
        Invocation{"security_no_kind",
                   {"--security", "bill", "--par", "1", "--maturity", "6/1/25", "--discount", "4"},
                   2,
                   "",
                   "--security: 'bill' is not a security: bond, discount or at-maturity"},
        Invocation{"coupon_of_discount_paper", With(Bill, {"--coupon", "5", "--discount", "4"}), 2, "",
                   "--coupon: discount paper has no coupon, which a bond and interest paid at maturity have"},
        Invocation{
            "issue_of_discount_paper", With(Bill, {"--issue", "1/1/24", "--discount", "4"}), 2, "",
            "--issue: discount paper has no issue date, which a bond and interest paid at maturity have"},
        Invocation{"frequency_of_interest_at_maturity", With(Note, {"--frequency", "2", "--market", "4"}), 2,
                   "", "--frequency: interest paid at maturity has no coupon frequency, which a bond has"},
        Invocation{
            "redemption_of_interest_at_maturity", With(Note, {"--redemption", "101", "--market", "4"}), 2, "",
            "--redemption: interest paid at maturity has no redemption other than par, which a bond and "
            "discount paper have"},
        Invocation{"calls_of_discount_paper", With(Bill, {"--call", "3/1/25@100", "--discount", "4"}), 2, "",
                   "--call: discount paper has no calls, which a bond has"},
        Invocation{"method_of_discount_paper", With(Bill, {"--method", "market", "--discount", "4"}), 2, "",
                   "--method: discount paper has no pricing method, which a bond has"},
        Invocation{
            "risk_of_discount_paper", With(Bill, {"--risk", "--discount", "4"}), 2, "",
            "--risk: discount paper has no coupon periods, so no duration, convexity, coupon dates, cash "
            "flows or calls: they are a bond's"},
        Invocation{"market_rate_of_discount_paper", With(Bill, {"--market", "4"}), 2, "",
                   "--market: discount paper is priced from its discount rate or its clean price, not a "
                   "market rate"},
        Invocation{
            "discount_of_a_bond", Bond({"--discount", "4"}), 2, "",
            "--discount: a bond is priced from a market rate or a price; a discount rate prices discount "
            "paper"},
        Invocation{"discount_paper_on_its_maturity",
                   {"--security", "discount", "--par", "1000", "--maturity", "1/1/25", "--discount", "4"},
                   2,
                   "",
                   "--maturity: the maturity date 1/1/2025 is not after the valuation date 1/1/2025"},
        Invocation{"interest_at_maturity_after_its_maturity",
                   With(Note, {"--market", "4", "--as-of", "8/1/25"}), 2, "",
                   "--maturity: '7/1/25' is 7/1/2025, before the valuation date 8/1/2025"},
        Invocation{"discount_without_a_price", With(Bill, {"--discount", "300"}), 2, "",
                   "--discount: a discount of 300 gives no price above 0: it must be below 238.41059602649"},
        Invocation{"discount_paper_at_no_price", With(Bill, {"--clean", "-5"}), 2, "",
                   "--clean: a clean price of -5 gives no discount: the price must be above 0"},
        Invocation{"interest_at_maturity_without_its_issue",
                   {"--security", "at-maturity", "--par", "1", "--coupon", "5", "--maturity", "7/1/25",
                    "--market", "4"},
                   2,
                   "",
                   "--issue is missing"},
        Invocation{"issued_after_the_valuation_date", With(Note, {"--market", "4", "--as-of", "6/1/24"}), 2,
                   "", "--issue: the issue date 7/1/2024 is not before the valuation date 6/1/2024"},
        Invocation{"call_not_date_at_price",
                   Bond({"--method", "market", "--call", "8/1/27", "--market", "4"}), 2, "",
                   "--call: '8/1/27' is not DATE@PRICE"},
        Invocation{"call_not_a_date", Bond({"--method", "market", "--call", "13/1/27@101", "--market", "4"}),
                   2, "", "--call: '13/1/27' is not a valid date"},
        Invocation{
            "call_after_maturity", Bond({"--method", "market", "--call", "8/1/31@101", "--market", "4"}), 2,
            "",
            "--call: the call date 8/1/2031 is not between the valuation date 1/1/2025 and the maturity "
            "date 8/1/2030"},
        Invocation{"call_price_0", Bond({"--method", "market", "--call", "8/1/27@0", "--market", "4"}), 2, "",
                   "--call: a call price of 0 on 8/1/2027 repays nothing: it must be above 0"},
        Invocation{"call_without_its_value",
                   Bond({"--method", "market", "--call", "8/1/27@101", "--call", "--market", "4"}), 2, "",
                   "--call needs a value"},
        Invocation{
            "calls_by_the_estimate", Bond({"--call", "8/1/27@101", "--market", "4"}), 2, "",
            "--call: a call repays the bond early between its coupon dates too, which only the market's "
            "method prices"},
        Invocation{
            "schedule_by_the_estimate", Bond({"--schedule", "--market", "4"}), 2, "",
            "--schedule needs --method market: the estimate knows no coupon dates, so it gives no cash "
            "flows"},
        Invocation{"schedule_with_other_figures",
                   Bond({"--method", "market", "--schedule", "--risk", "--market", "4"}), 2, "",
                   "--schedule prints the payments alone: leave out --risk, --coupon-dates and --call"},
        Invocation{"schedule_of_a_file",
                   {"--csv", "-", "--schedule"},
                   2,
                   "",
                   "--schedule is for one bond: it prints that bond's payments"}),
    [](const auto& row) { return std::string(row.param.name); });

// Each message in the program's own words, naming the option.
INSTANTIATE_TEST_SUITE_P(
    OwnWords, PriceCommandTest,
    testing::Values(
        Invocation{"value_missing_before_an_option", Bond({"--market", "--digits", "3"}), 2, "",
                   "--market needs a value"},
        Invocation{"value_missing_at_the_end", Bond({"--digits", "3", "--market"}), 2, "",
                   "--market needs a value"},
        Invocation{"value_empty_after_equals", Bond({"--market="}), 2, "", "--market needs a value"},
        Invocation{"second_value", Bond({"--market", "4", "5"}), 2, "",
                   "'5' belongs to no option: each option takes one value"},
        Invocation{"misspelt_option", Bond({"--mark", "4"}), 2, "", "'--mark' is not an option"},
        Invocation{"option_given_twice_by_equals", Bond({"--market=4", "--market=5"}), 2, "",
                   "--market is given more than once"},
        Invocation{
            "flag_with_a_value", {"--csv", "-", "--no-header=yes"}, 2, "", "--no-header takes no value"},
        Invocation{"columns_without_csv", Bond({"--market", "4", "--columns", "par"}), 2, "",
                   "--columns is for --csv"},
        Invocation{"no_header_without_csv", Bond({"--market", "4", "--no-header"}), 2, "",
                   "--no-header is for --csv"},
        Invocation{"row_errors_without_csv", Bond({"--market", "4", "--row-errors", "ok"}), 2, "",
                   "--row-errors is for --csv"},
        Invocation{"id_column_without_csv", Bond({"--market", "4", "--id-column", "id"}), 2, "",
                   "--id-column is for --csv"}),
    [](const auto& row) { return std::string(row.param.name); });

// A number needs a digit before its exponent; the window alone reads "." as 0.
INSTANTIATE_TEST_SUITE_P(
    WholeNumbers, PriceCommandTest,
    testing::Values(
        Invocation{"lone_point", Bond({"--market", "4"}, "2", "8/1/30", "."), 2, "",
                   "--par: '.' is not a number"},
        Invocation{"lone_exponent", Bond({"--market", "e5"}), 2, "", "--market: 'e5' is not a number"},
        Invocation{"signs_point_and_exponent", Bond({"--market", "4"}, "2", "8/1/30", "1000", "+.e+7"), 2, "",
                   "--coupon: '+.e+7' is not a number"},
        Invocation{"price_of_a_lone_point", Bond({"--clean", "."}), 2, "", "--clean: '.' is not a number"},
        Invocation{"point_after_digits", Bond({"--market", "4.68"}, "2", "8/1/30", "1000."), 0, Worked, ""},
        Invocation{"point_before_digits", Bond({"--market", ".468e1"}), 0, Worked, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// Dates in messages show the year in full, and so the century a two-digit year was given.
INSTANTIATE_TEST_SUITE_P(
    FullYears, PriceCommandTest,
    testing::Values(Invocation{"two_digit_year_in_the_last_century", Bond({"--market", "4"}, "2", "1/1/76"),
                               2, "", "--maturity: '1/1/76' is 1/1/1976, before the valuation date 1/1/2025"},
                    Invocation{"last_day_of_the_calendar",
                               Bond({"--market", "4", "--as-of", "12/31/9999"}, "2", "8/1/2030"), 2, "",
                               "--maturity: '8/1/2030' is 8/1/2030, before the valuation date 12/31/9999"}),
    [](const auto& row) { return std::string(row.param.name); });

// Texts in messages: control characters as escapes, at most 40 characters, then "…".
INSTANTIATE_TEST_SUITE_P(
    MessageTexts, PriceCommandTest,
    testing::Values(
        Invocation{"tab", Bond({"--market", "4.68\t"}), 2, "", "--market: '4.68\\t' is not a number"},
        Invocation{"line_end", Bond({"--market", "4", "--as-of", "1/1/25\r\n"}), 2, "",
                   "--as-of: '1/1/25\\r\\n' is not a valid date"},
        Invocation{"long_number", Bond({"--market", std::string(100000, '4') + "%"}), 2, "",
                   "--market: '" + std::string(40, '4') + "\u2026' is not a number"},
        Invocation{"long_digits", Bond({"--market", "4", "--digits", std::string(50, '9')}), 2, "",
                   "--digits: '" + std::string(40, '9') + "\u2026' is not a whole number from 0 to 30"},
        Invocation{"cut_before_a_character_not_inside",
                   Bond({"--market", std::string(39, '4') + "\u00e9\u00e9"}), 2, "",
                   "--market: '" + std::string(39, '4') + "\u00e9\u2026' is not a number"}),
    [](const auto& row) { return std::string(row.param.name); });

// The market's method. Expected figures are the spreadsheet functions' published worked examples
// (PRICE 94.6343616213221, YIELD 6.5%, DURATION 10.9191452815919, MDURATION 5.73566981391884),
// the worked bond's market figures as its interface pins them, and hand sums: the clean price,
// the durations and the convexity summed flow by flow over the bond's periods, and a five-year
// zero-coupon bond 1000 / (1 + y/2)^10 (820.35 at 4%, 1051.40 at -1%), and with one coupon left
// the dirty price 102.625 / (1 + 1/181 x 5%/2) per 100.
INSTANTIATE_TEST_SUITE_P(
    MarketMethod, PriceCommandTest,
    testing::Values(
        Invocation{"worked_bond_as_pinned",
                   Bond({"--method", "market", "--market", "4.68", "--as-of", "1/1/25"}), 0,
                   "clean 1027.69\naccrued 21.83\ndirty 1049.51\n", ""},
        Invocation{"basis_1_is_the_default",
                   Bond({"--method", "market", "--basis", "1", "--market", "4.68", "--as-of", "1/1/25"}), 0,
                   "clean 1027.69\naccrued 21.83\ndirty 1049.51\n", ""},
        Invocation{"estimate_named_is_the_default", Bond({"--method", "estimate", "--market", "4.68"}), 0,
                   Worked, ""},
        Invocation{"price_worked_example_on_basis_0",
                   Bond({"--method", "market", "--basis", "0", "--market", "6.5", "--as-of", "2008-02-15",
                         "--digits", "10"},
                        "2", "2017-11-15", "100", "5.75"),
                   0, "clean 94.6343616213\naccrued 1.4375000000\ndirty 96.0718616213\n", ""},
        Invocation{"yield_as_pinned",
                   Bond({"--method", "market", "--basis", "0", "--clean", "946.343616213221", "--as-of",
                         "2008-02-15"},
                        "2", "2017-11-15", "1000", "5.75"),
                   0, "market 6.500000\n", ""},
        Invocation{"yield_worked_example_to_its_precision",
                   Bond({"--method", "market", "--basis", "0", "--clean", "95.04287", "--as-of", "2008-02-15",
                         "--digits", "4"},
                        "2", "2016-11-15", "100", "5.75"),
                   0, "market 6.5000\n", ""},
        Invocation{
            "duration_worked_example_with_risk",
            Bond({"--method", "market", "--market", "9", "--as-of", "2018-07-01", "--risk", "--digits", "10"},
                 "2", "2048-01-01", "100", "8"),
            0,
            "clean 89.7166334850\naccrued 0.0000000000\ndirty 89.7166334850\nduration 10.9191452816\n"
            "modified 10.4489428532\nconvexity 187.5852757054\n",
            ""},
        Invocation{
            "modified_duration_worked_example",
            Bond({"--method", "market", "--market", "9", "--as-of", "2008-01-01", "--risk", "--digits", "10"},
                 "2", "2016-01-01", "100", "8"),
            0,
            "clean 94.3829924754\naccrued 0.0000000000\ndirty 94.3829924754\nduration 5.9937749555\n"
            "modified 5.7356698139\nconvexity 41.9576028358\n",
            ""},
        Invocation{"risk_at_the_yield_solved",
                   Bond({"--method", "market", "--clean", "89.716633485", "--as-of", "2018-07-01", "--risk",
                         "--digits", "4"},
                        "2", "2048-01-01", "100", "8"),
                   0, "market 9.0000\nduration 10.9191\nmodified 10.4489\nconvexity 187.5853\n", ""},
        Invocation{
            "zero_coupon_in_half_years",
            Bond({"--method", "market", "--market", "4", "--as-of", "1/1/25"}, "0", "1/1/30", "1000", "0"), 0,
            "clean 820.35\naccrued 0.00\ndirty 820.35\n", ""},
        Invocation{"method_in_any_case",
                   Bond({"--method", "MARKET", "--market", "4.68", "--as-of", "1/1/25"}), 0,
                   "clean 1027.69\naccrued 21.83\ndirty 1049.51\n", ""},
        // European 30/360 accrues 182 days of a 180-day period from the last of February to the 30th
        // of August: the last coupon is due at once, so the price is 100 + 3 undiscounted at every
        // rate (clean 103 - 3 x 182 / 180, the spreadsheet engine's 99.966667), and the durations 0.
        Invocation{"last_coupon_due_at_once_on_european_30_360",
                   Bond({"--method", "market", "--basis", "4", "--market", "5", "--as-of", "2030-08-30",
                         "--risk", "--digits", "6"},
                        "2", "2030-08-31", "100", "6"),
                   0,
                   "clean 99.966667\naccrued 3.033333\ndirty 103.000000\nduration 0.000000\nmodified "
                   "0.000000\nconvexity 0.000000\n",
                   ""},
        Invocation{"last_coupon_due_at_once_at_50_percent",
                   Bond({"--method", "market", "--basis", "4", "--market", "50", "--as-of", "2030-08-30",
                         "--digits", "6"},
                        "2", "2030-08-31", "100", "6"),
                   0, "clean 99.966667\naccrued 3.033333\ndirty 103.000000\n", ""},
        Invocation{
            "last_coupon_due_at_once_tells_no_rate",
            Bond({"--method", "market", "--basis", "4", "--clean", "99.966667", "--as-of", "2030-08-30"}, "2",
                 "2030-08-31", "100", "6"),
            1, "", "--clean: the clean price is 99.9666666666667 at every market rate, so it tells no rate"},
        Invocation{
            "negative_rate",
            Bond({"--method", "market", "--market", "-1", "--as-of", "1/1/25"}, "0", "1/1/30", "1000", "0"),
            0, "clean 1051.40\naccrued 0.00\ndirty 1051.40\n", ""},
        Invocation{"maturity_a_day_after_valuation",
                   Bond({"--method", "market", "--market", "5", "--as-of", "7/31/30"}, "2", "8/1/30"), 0,
                   "clean 1000.00\naccrued 26.10\ndirty 1026.11\n", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// What the market's method refuses, and what the estimate refuses because only that method offers
// it. Five coupons a year would fall 12 / 5 = 2.4 months apart, so they have no calendar dates.
// With two coupons a year the discount factor needs 1 + rate / 2 above 0, hence the floor of -200
// percent. Maturity on the valuation date is refused here although the estimate prices it. The
// last two rows give status 1, not 2: their arguments are well formed, but the price leads to no
// rate.
INSTANTIATE_TEST_SUITE_P(
    MarketRefusals, PriceCommandTest,
    testing::Values(
        Invocation{"risk_with_the_default_estimate", Bond({"--market", "4.68", "--risk"}), 2, "",
                   "--risk needs --method market: the estimate gives no duration or convexity"},
        Invocation{"risk_with_the_estimate_named",
                   Bond({"--method", "estimate", "--clean", "1000", "--risk"}), 2, "",
                   "--risk needs --method market: the estimate gives no duration or convexity"},
        Invocation{"basis_with_the_estimate", Bond({"--basis", "0", "--market", "4.68"}), 2, "",
                   "--basis is for --method market"},
        Invocation{"unknown_method", Bond({"--method", "markets", "--market", "4.68"}), 2, "",
                   "--method: 'markets' is not a method: estimate or market"},
        Invocation{"method_without_a_value", Bond({"--market", "4.68", "--method"}), 2, "",
                   "--method needs a value"},
        Invocation{"risk_with_a_value", Bond({"--method", "market", "--market", "4.68", "--risk=yes"}), 2, "",
                   "--risk takes no value"},
        Invocation{"basis_5", Bond({"--method", "market", "--basis", "5", "--market", "4.68"}), 2, "",
                   "--basis: '5' is not a basis: 0 US 30/360, 1 actual/actual, 2 actual/360, 3 actual/365, 4 "
                   "European 30/360"},
        Invocation{"basis_not_whole", Bond({"--method", "market", "--basis", "1.5", "--market", "4.68"}), 2,
                   "", "--basis: '1.5' is not a whole number"},
        Invocation{"five_coupons_a_year", Bond({"--method", "market", "--market", "4.68"}, "5"), 2, "",
                   "--frequency: 5 coupons a year do not fall a whole number of months apart: the market's "
                   "method takes 1, 2, 3, 4, 6 or 12, or 0 for a zero-coupon bond"},
        Invocation{"coupon_at_frequency_0",
                   Bond({"--method", "market", "--market", "4", "--as-of", "2025-03-10"}, "0", "2030-08-15",
                        "100", "5"),
                   2, "",
                   "--frequency: frequency 0 is a zero-coupon bond; a coupon needs 1, 2, 3, 4, 6 or 12"},
        Invocation{"frequency_13_as_under_the_estimate", Bond({"--method", "market", "--market", "4"}, "13"),
                   2, "", "--frequency: '13' is outside 0 to 12"},
        Invocation{"maturity_on_the_valuation_date",
                   Bond({"--method", "market", "--market", "4.68"}, "2", "1/1/25"), 2, "",
                   "--maturity: the maturity date 1/1/2025 is not after the valuation date 1/1/2025"},
        Invocation{"rate_that_gives_no_price", Bond({"--method", "market", "--market", "-300"}), 2, "",
                   "--market: a market rate of -300 gives no price: the rate must be above -200"},
        Invocation{"price_of_a_par_of_0", Bond({"--method", "market", "--clean", "0"}, "2", "8/1/30", "0"), 1,
                   "", "--clean: the clean price is 0 at every market rate, so it tells no rate"},
        Invocation{"dirty_price_below_0", Bond({"--method", "market", "--dirty", "-1"}), 1, "",
                   "--dirty: no market rate gives -1: the dirty price is above 0 at every rate"}),
    [](const auto& row) { return std::string(row.param.name); });

// Price, then the rate from that price, through the command on every basis and frequency the
// market's method takes: the rate comes back within the solver's tolerance.
TEST(PriceCommand, MarketRateRoundTripsOnEveryBasisAndFrequency) {
  // Five bases, seven frequencies and three maturities make 105 bonds, each run twice: once for
  // the price and once for the rate. No price is pinned; the test asks only that the two
  // directions agree.
  for (const char* basis : {"0", "1", "2", "3", "4"}) {
    // These are the numbers of coupons a year that divide twelve months evenly, with 0 added for
    // the zero-coupon bond. Others, such as 5, are refused by this method and would stop the test
    // at its first ASSERT.
    for (const char* frequency : {"0", "1", "2", "3", "4", "6", "12"}) {
      // The maturities cover an ordinary date, a 29 February, whose coupon dates fall in months
      // and years without such a day, and the day after valuation. On the last the price hardly
      // depends on the rate, which makes it the hardest to solve back.
      for (const char* maturity : {"8/1/30", "2/29/28", "1/2/25"}) {
        // Frequency 0 is a zero-coupon bond, which takes no coupon.
        const std::vector<std::string> bond =
            Bond({"--method", "market", "--basis", basis, "--digits", "30"}, frequency, maturity, "1000",
                 frequency == std::string_view("0") ? "0" : "5.25");
        // Both runs start from the same bond and differ only in the final option, so a mismatch
        // can come only from pricing or solving and not from the inputs.
        std::vector<std::string> price = bond;
        price.insert(price.end(), {"--market", "4.68"});
        const Outcome priced = RunWith(price);
        // This has to be ASSERT: a refused run leaves standard output empty, and substr(6) on an
        // empty string would throw. It also ends the whole test, so combinations after the failing
        // one are not tried.
        ASSERT_EQ(priced.status, 0) << Joined(price) << "\n" << priced.err;
        // Skips the six characters of "clean " and stops before the line end: in "clean 1027.69"
        // the line end is at 13, so 13 - 6 = 7 characters remain. The 30 decimals asked for in
        // bond matter here. A day before maturity, 0.01 in a price near 1000 is worth roughly a
        // third of a point of rate, so a price rounded to cents could not bring 4.68 back.
        const std::string clean = priced.out.substr(6, priced.out.find('\n') - 6);
        std::vector<std::string> solve = bond;
        solve.insert(solve.end(), {"--clean", clean});
        const Outcome solved = RunWith(solve);
        ASSERT_EQ(solved.status, 0) << Joined(solve) << "\n" << solved.err;
        // The same cut as for the price, with seven characters because the line starts with
        // "market ".
        const long double rate = ParseReal(solved.out.substr(7, solved.out.find('\n') - 7)).Value;
        // The tolerance is absolute, in percentage points. EXPECT lets the other combinations go
        // on after a miss, so one failing basis or frequency shows up as a pattern. The cast is
        // explicit because EXPECT_NEAR compares doubles.
        EXPECT_NEAR(static_cast<double>(rate), 4.68, 1e-9) << Joined(solve);
      }
    }
  }
}

// 2^1400, about 2.6 x 10^421, is exact in an extended real and far beyond the double range;
// maturing on the valuation date, the clean price is the par itself, printed in full.
// Inputs stay within what the window can show, but results may overflow it: ten undiscounted
// coupons of a par near the largest double, plus par, make about 1.1e309.
TEST(PriceCommand, PrintsResultsBeyondTheDoubleRange) {
  // The maturity is 2 January and not 1 January on purpose to the count of periods: 3653 days over
  // 365.25 is just above 10, while 3652 would be just below and leave nine coupons. A coupon of
  // 100 percent paid once a year equals par, and a market rate of 0 leaves it undiscounted, so the
  // clean price is 11 x 1e308.
  const Outcome run = RunWith({"--par", "1e308", "--coupon", "100", "--frequency", "1", "--maturity",
                               "1/2/35", "--market", "0", "--as-of", "1/1/25", "--digits", "0"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Only the clean price is looked at. With --digits 0 it has no decimal point, so its length is
  // simply the number of its digits.
  const std::string firstLine = run.out.substr(0, run.out.find('\n'));
  // rfind with position 0 can match only at the start, so this is a test for a prefix.
  EXPECT_EQ(firstLine.rfind("clean 1", 0), 0U) << firstLine;
  // 1.1e309 written out has 310 digits. An infinity, an exponent or grouping marks would all
  // change the length. The digits after the first are not compared.
  EXPECT_EQ(firstLine.size(), std::string("clean ").size() + 310) << firstLine;
}

// The largest double is about 1.8e308, so a par of 1e309 is refused as an input, while the 1e308
// of the test above is accepted. The limit holds for what is typed in, not for what is computed.
TEST(PriceCommand, RefusesInputsBeyondTheDoubleRange) {
  const Outcome run = RunWith({"--par", "1e309", "--coupon", "5", "--frequency", "2", "--maturity", "1/1/30",
                               "--market", "5", "--as-of", "1/1/25"});
  EXPECT_EQ(run.status, 2);
  // Checks only that the message names the option at fault, so its wording can change without
  // breaking this test.
  EXPECT_NE(run.err.find("--par"), std::string::npos) << run.err;
}

// Text that was asked for is an answer and not an error: it goes to standard output with status 0,
// and for --help the error stream must stay empty. Neither option needs a bond beside it.
TEST(PriceCommand, HelpAndVersionGoToStandardOutput) {
  const Outcome help = RunWith({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // This list is kept by hand. An option added to the command is checked against the help text
  // only once its name is added here too.
  for (const char* option :
       {"--par", "--coupon", "--frequency", "--maturity", "--market", "--clean", "--dirty", "--method",
        "--basis", "--risk", "--as-of", "--digits", "--csv", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // The whole output is pinned, number and line end included, so a change of version has to be
  // made here as well.
  EXPECT_EQ(RunWith({"--version"}).out, "parvion-price 1.0\n");
  EXPECT_EQ(RunWith({"--version"}).status, 0);
}

// At 30 decimals the printed figures read back to the extended results of Value itself, and at
// 0 decimals they are what the window shows on the same day.
TEST(PriceCommand, PrintsValueItself) {
  // The fields stay text so that the same characters go both to the parsers called here and to the
  // command line. A number converted first could differ from what the command reads.
  struct Sample {
    const char* par;
    const char* coupon;
    const char* frequency;
    const char* maturity;
    const char* market;
  };
  // The samples reach for the edges: no coupon, frequency 0, a market rate of 0, rates at or near
  // 100, a large par, and maturity on the valuation date. The years 55 and 74 must be read as 2055
  // and 2074, since a maturity in the last century would be refused; a two-digit 76 is already
  // read as 1976.
  const Sample samples[] = {
      {"1000", "5.25", "2", "8/1/30", "4.68"},   {"1000", "5.25", "0", "8/1/30", "4.68"},
      {"250000", "3.125", "12", "1/15/55", "0"}, {"1", "100", "1", "6/30/25", "100"},
      {"1e12", "0.001", "4", "12/31/74", "7.5"}, {"777.77", "6.5", "2", "1/1/25", "99.999"},
      {"1000", "0", "2", "2/1/25", "3"},         {"1000.5", "0", "0", "1/1/25", "0"},
  };
  for (const Sample& s : samples) {
    // Filled by position: par, coupon, frequency, maturity, market rate, valuation date. The 2025
    // given to ParseDate and the date from FixedClock match the clock inside RunWith, so the
    // direct call and the command value the bond on the same day.
    const BondInputs bond{ParseReal(s.par).Value,          ParseReal(s.coupon).Value,
                          ParseInteger(s.frequency).Value, ParseDate(s.maturity, 2025),
                          ParseReal(s.market).Value,       FixedClock().Today()};
    // The arguments below name no --method, so the command uses its default, the estimate, and
    // that is what this result is compared with.
    const BondResults expected = Value(bond);
    // Ends in --digits without its number on purpose. Each copy below adds its own, so args by
    // itself is not a complete command.
    const std::vector<std::string> args{"--par",       s.par,       "--coupon",   s.coupon,
                                        "--frequency", s.frequency, "--maturity", s.maturity,
                                        "--market",    s.market,    "--digits"};
    std::vector<std::string> exact = args;
    exact.push_back("30");
    std::vector<std::string> whole = args;
    whole.push_back("0");
    // The run happens once per stream, which keeps a copy of the text and is then read line by
    // line in the loop.
    std::istringstream exactLines(RunWith(exact).out);
    std::istringstream wholeLines(RunWith(whole).out);
    // The order must be the order in which the command prints its lines, because the two sides are
    // paired by position. The name read from each line is used only in the failure message and is
    // not checked.
    for (const long double value : {expected.CleanPrice, expected.AccruedInterest, expected.DirtyPrice}) {
      std::string name;
      std::string printed;
      exactLines >> name >> printed;
      // Equality is exact, with no tolerance. An 80-bit long double needs 21 significant digits to
      // read back to the same value, and 30 decimals give the nonzero figures of these samples
      // more than that.
      EXPECT_EQ(ParseReal(printed).Value, value) << Joined(exact) << ": " << name << " " << printed;
      wholeLines >> name >> printed;
      // The order of the steps counts: first the nearest double, then the rounding, then the text.
      // An extended result a hair below one half, such as 0.5 - 2^-60, becomes exactly 0.5 as a
      // double, so rounding the extended value directly could print a different whole number.
      EXPECT_EQ(printed, FormatDisplay(RoundToDigits(ToNearestDouble(value), 0)))
          << Joined(whole) << ": " << name;
    }
  }
}

}  // namespace
}  // namespace parvion
