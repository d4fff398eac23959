// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "CsvPricer.h"
#include "FixedClock.h"
#include "PriceCommand.h"

namespace parvion {
namespace {

// Holds the command that prices bonds from CSV to its exact output, messages and exit status. Each
// CsvCase is one run; the suites feed their cases to one test body, which builds the argument
// list, lets RunPriceCommand read the input from a string and compares the three results whole.
// Header lines, worked rows and their figures are shared string constants, joined with what a case
// adds. Two tests at the end stand outside the table: one reads from a stream that fails part way,
// the other calls PriceCsv itself on 20000 rows.
struct CsvCase {
  // Becomes the test's name through the lambda that closes each suite, so it has to be unique in
  // its suite and made of letters, digits and underscores, as googletest requires.
  const char* name;
  // An option and its value are two elements, as a shell would split them. The test body looks
  // through them for --as-of and --columns by exact text, so a spelling such as --as-of=DATE would
  // not be noticed there and a second date would be added.
  std::vector<std::string> options;  // beside --csv -
  // The bytes of standard input, line ends included. Line numbers in the expected messages count
  // from its first line, which is the header unless the case gives --columns.
  std::string input;
  // The cases tell four statuses apart: 0 when the run is complete, 1 when it is complete but a
  // row carries an error, 2 for options that cannot be used, and 3 when the header does not serve
  // or the input fails, so that the output is incomplete. With --row-errors ok, rows with an error
  // leave the status at 0, while a bad header still gives 3.
  int status;
  // Compared byte for byte, so a case also pins the quoting, the order of the columns and whether
  // lines end in LF or CRLF. It is empty where the run stops before any row, as with a bad option
  // or header.
  std::string output;
  // Standard error in full. A bad row's text here is the one in its error column, with "line N: "
  // in front and without CSV quoting, so a case usually states the same words twice in two forms.
  std::string errors;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CsvCase. It prints the name alone: without it a failing case would be shown as the raw bytes of
// the struct, which tell a reader nothing.
void PrintTo(const CsvCase& row, std::ostream* out) { *out << row.name; }

// The fixture holds no state of its own. The streams, the arguments and the clock are made in the
// test body, so no case can leave anything behind for the next.
class CsvTest : public testing::TestWithParam<CsvCase> {};

// Through the command, reading standard input, on a clock that says 1 January 2025, which is the
// valuation date that standard input needs unless the case gives its own or tests the need of one.
TEST_P(CsvTest, WritesEveryRowAndReportsTheBadOnes) {
  const CsvCase& c = GetParam();
  // The program's name comes first, as in a real argument list. No null pointer closes the vector,
  // so the count passed to the command below is what marks its end.
  std::vector<const char*> argv{"parvion-price", "--csv", "-"};
  // The pointers lead into the strings of the case, which googletest keeps for as long as the test
  // runs. Looping by reference is what makes this hold: a copy made in the loop would be gone
  // before the command reads its text.
  for (const std::string& option : c.options) argv.push_back(option.c_str());
  // A case with --columns gets no date added, because one of them tests that the command refuses
  // to run without it: with the date put in, that run would not end with status 2. So a case that
  // names its columns and expects prices has to give --as-of itself, as those in the Chunks suite
  // do.
  if (std::none_of(c.options.begin(), c.options.end(),
                   [](const std::string& option) { return option == "--as-of" || option == "--columns"; })) {
    // String literals live as long as the program, so these pointers need no owner. The date is
    // the day on which WorkedResults holds, so a case that gives no date can use those figures.
    argv.insert(argv.end(), {"--as-of", "2025-01-01"});
  }
  std::istringstream in(c.input);
  std::ostringstream out;
  std::ostringstream err;
  // Stands in for the system's clock, so that no expected text depends on the day the tests are
  // run.
  const FixedClock clock;
  // The streams are compared after this statement, when the command has returned and written all
  // it will. EXPECT rather than ASSERT lets both comparisons still run when the status is wrong,
  // and the input and the messages are added to the failure because a bare status says little
  // about the cause.
  EXPECT_EQ(RunPriceCommand(static_cast<int>(argv.size()), argv.data(), in, out, err, clock), c.status)
      << c.input << "\n"
      << err.str();
  // Checked for failing runs as well: a bad header has to leave the output empty, while a bad row
  // has to leave its neighbours priced.
  EXPECT_EQ(out.str(), c.output) << c.input;
  // An empty expectation counts too: it fails a run that prints a warning nobody asked for, such
  // as the one about a last line without its line end.
  EXPECT_EQ(err.str(), c.errors) << c.input;
}

// The least a bond needs: par, coupon, frequency and maturity, with the market rate as the input
// to price from. It ends its line with LF, so the CRLF case spells the header out instead of using
// this one.
const std::string Header = "par,coupon,frequency,maturity,market\n";
// Header with the five columns a priced run adds at the end: three prices, then the error's text
// and its code. A row that prices leaves the last two empty; a row that fails leaves the three
// prices empty.
const std::string Priced = "par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\n";
// In Header's order: par 1000, a coupon of 5.25 percent paid twice a year, maturity on 1 August
// 2030 and a market rate of 4.68 percent. It has neither an id nor a line end, so a case can put
// fields on either side of it. The coupon is above the market rate, which is why the clean price
// comes out above par.
const std::string WorkedRow = "1000,5.25,2,8/1/30,4.68";
const std::string WorkedResults = ",1027.36,22.06,1049.42,,";

INSTANTIATE_TEST_SUITE_P(
    Layout, CsvTest,
    testing::Values(
        CsvCase{"one_bond", {}, Header + WorkedRow + "\n", 0, Priced + WorkedRow + WorkedResults + "\n", ""},
        // A last line without its line end may be a file cut short: priced, and warned about.
        CsvCase{"no_final_newline",
                {},
                Header + WorkedRow,
                0,
                Priced + WorkedRow + WorkedResults + "\n",
                "parvion-price: standard input: line 2, the last, has no line end: the input may have been "
                "cut short\n"},
        CsvCase{"crlf_kept",
                {},
                "par,coupon,frequency,maturity,market\r\n" + WorkedRow + "\r\n",
                0,
                "par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\r\n" + WorkedRow +
                    WorkedResults + "\r\n",
                ""},
        CsvCase{"empty_file", {}, "", 0, "", ""}, CsvCase{"header_only", {}, Header, 0, Priced, ""},
        CsvCase{"header_only_no_newline",
                {},
                "par,coupon,frequency,maturity,market",
                0,
                Priced,
                "parvion-price: standard input: line 1, the last, has no line end: the input may have been "
                "cut short\n"},
        CsvCase{"names_in_any_case_and_order_with_other_columns",
                {},
                "Id,MARKET,Maturity,note,Frequency,Coupon,Par\nA7,4.68,8/1/30,keep me,2,5.25,1000\n",
                0,
                "Id,MARKET,Maturity,note,Frequency,Coupon,Par,clean,accrued,dirty,error,error_code\n"
                "A7,4.68,8/1/30,keep me,2,5.25,1000,1027.36,22.06,1049.42,,\n",
                ""},
        CsvCase{"quoted_fields_pass_through",
                {},
                "name,par,coupon,frequency,maturity,market\n"
                "\"Acme, Inc. \"\"A\"\"\",\"1000\",5.25,2,\"8/1/30\",4.68\n"
                "\"two\nlines\",1000,5.25,2,8/1/30,4.68\n",
                0,
                "name,par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\n"
                "\"Acme, Inc. \"\"A\"\"\",1000,5.25,2,8/1/30,4.68,1027.36,22.06,1049.42,,\n"
                "\"two\nlines\",1000,5.25,2,8/1/30,4.68,1027.36,22.06,1049.42,,\n",
                ""},
        CsvCase{"spaces_are_part_of_a_field",
                {},
                "note,par,coupon,frequency,maturity,market\n  padded  , 1000,5.25,2,8/1/30,4.68\n"
                "x,1000 ,5.25,2,8/1/30,4.68\n",
                1,
                "note,par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\n"
                "  padded  , 1000,5.25,2,8/1/30,4.68,1027.36,22.06,1049.42,,\n"
                "x,1000 ,5.25,2,8/1/30,4.68,,,,par: '1000 ' is not a number,par.not_a_number\n",
                "line 3: par: '1000 ' is not a number\n"},
        // The mark says how the text is encoded, not what the first column is called.
        CsvCase{"byte_order_mark_before_the_header_is_dropped",
                {},
                "\xEF\xBB\xBF" + Header + WorkedRow + "\n",
                0,
                Priced + WorkedRow + WorkedResults + "\n",
                ""},
        CsvCase{"blank_lines_skipped_but_counted",
                {},
                Header + "\n" + WorkedRow + "\n\n1000,5.25,2,8/1/30,x\n",
                1,
                Priced + WorkedRow + WorkedResults +
                    "\n1000,5.25,2,8/1/30,x,,,,market: 'x' is not a number,market.not_a_number\n",
                "line 5: market: 'x' is not a number\n"},
        // A month on, 2007 days are 10.99 half-years: one whole period fewer.
        CsvCase{"digits_and_as_of_apply_to_every_row",
                {"--digits", "4", "--as-of", "2025-02-01"},
                Header + WorkedRow + "\n",
                0,
                Priced + WorkedRow + ",1025.1509,0.2695,1025.4204,,\n",
                ""},
        CsvCase{"as_of_per_row_empty_means_the_run_date",
                {},
                "par,coupon,frequency,maturity,market,as_of\n" + WorkedRow + ",2/1/25\n" + WorkedRow + ",\n",
                0,
                "par,coupon,frequency,maturity,market,as_of,clean,accrued,dirty,error,error_code\n" +
                    WorkedRow + ",2/1/25,1025.15,0.27,1025.42,,\n" + WorkedRow + "," + WorkedResults + "\n",
                ""}),
    [](const auto& row) { return std::string(row.param.name); });

// Pricing run backwards: with a clean or dirty column as input, the market rate is the result.
// 775.354766397 is 1000 / 1.0234^11, so it gives back 4.68. The inputs carry many decimals because
// 1027.36 alone would not return 4.680000. At rate 0 the bond's dirty price is 1000 + 11 x 26.25 +
// 22.06 = 1310.81, the most it can be, so 5000 has no rate. The bond due 2/1/25 has no whole
// half-year left to discount over, so its price is the same at every rate.
INSTANTIATE_TEST_SUITE_P(
    Solving, CsvTest,
    testing::Values(
        CsvCase{"clean_column_gives_the_market_rate",
                {},
                "id,par,coupon,frequency,maturity,clean\nz,1000,5.25,0,8/1/30,775.354766397\n"
                "a,1000,5.25,2,8/1/30,1027.3606374260\n",
                0,
                "id,par,coupon,frequency,maturity,clean,market,error,error_code\nz,1000,5.25,0,8/1/"
                "30,775.354766397,4.680000,,\n"
                "a,1000,5.25,2,8/1/30,1027.3606374260,4.680000,,\n",
                ""},
        CsvCase{
            "dirty_column_and_the_failures_of_a_price",
            {"--digits", "3"},
            "par,coupon,frequency,maturity,Dirty\n1000,5.25,2,8/1/30,1049.4242924568\n"
            "1000,5.25,2,8/1/30,5000\n1000,5.25,2,2/1/25,1000\n",
            1,
            "par,coupon,frequency,maturity,Dirty,market,error,error_code\n1000,5.25,2,8/1/"
            "30,1049.4242924568,4.680,,\n"
            "1000,5.25,2,8/1/30,5000,,Dirty: no market rate from 0 to 100 gives 5000: the dirty price runs "
            "from 85.5177214276351 at 100 to 1310.8136550308 at 0,dirty.no_rate\n"
            "1000,5.25,2,2/1/25,1000,,\"Dirty: the dirty price is 1021.79414784394 at every market rate, so "
            "it tells no rate\",dirty.no_rate\n",
            "line 3: Dirty: no market rate from 0 to 100 gives 5000: the dirty price runs from "
            "85.5177214276351 at 100 to 1310.8136550308 at 0\n"
            "line 4: Dirty: the dirty price is 1021.79414784394 at every market rate, so it tells no "
            "rate\n"}),
    [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(
    BadRows, CsvTest,
    testing::Values(
        CsvCase{"kept_in_order_among_good_ones",
                {},
                "id,par,coupon,frequency,maturity,market\n"
                "1,1000,5.25,2,8/1/30,4.68\n"
                "2,12a,5.25,2,8/1/30,4.68\n"
                "3,-1,5.25,2,8/1/30,4.68\n"
                "4,1000,101,2,8/1/30,4.68\n"
                "5,1000,5.25,13,8/1/30,4.68\n"
                "6,1000,5.25,2,2/30/30,4.68\n"
                "7,1000,5.25,2,12/31/24,4.68\n"
                "8,1000,5.25,2,8/1/30,\n"
                "9,1000,5.25,2,8/1/30,4.68\n",
                1,
                "id,par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\n"
                "1,1000,5.25,2,8/1/30,4.68,1027.36,22.06,1049.42,,\n"
                "2,12a,5.25,2,8/1/30,4.68,,,,par: '12a' is not a number,par.not_a_number\n"
                "3,-1,5.25,2,8/1/30,4.68,,,,par: '-1' is negative,par.negative\n"
                "4,1000,101,2,8/1/30,4.68,,,,coupon: '101' is outside 0 to 100,coupon.out_of_range\n"
                "5,1000,5.25,13,8/1/30,4.68,,,,frequency: '13' is outside 0 to 12,frequency.out_of_range\n"
                "6,1000,5.25,2,2/30/30,4.68,,,,maturity: '2/30/30' is not a valid date,maturity.not_a_date\n"
                "7,1000,5.25,2,12/31/24,4.68,,,,\"maturity: '12/31/24' is 12/31/2024, before the valuation "
                "date 1/1/2025\",maturity.before_valuation_date\n"
                "8,1000,5.25,2,8/1/30,,,,,market: no value given,market.no_value\n"
                "9,1000,5.25,2,8/1/30,4.68,1027.36,22.06,1049.42,,\n",
                "line 3 (id 2): par: '12a' is not a number\n"
                "line 4 (id 3): par: '-1' is negative\n"
                "line 5 (id 4): coupon: '101' is outside 0 to 100\n"
                "line 6 (id 5): frequency: '13' is outside 0 to 12\n"
                "line 7 (id 6): maturity: '2/30/30' is not a valid date\n"
                "line 8 (id 7): maturity: '12/31/24' is 12/31/2024, before the valuation date 1/1/2025\n"
                "line 9 (id 8): market: no value given\n"},
        CsvCase{"bad_as_of_of_a_row",
                {},
                "par,coupon,frequency,maturity,market,as_of\n" + WorkedRow + ",soon\n",
                1,
                "par,coupon,frequency,maturity,market,as_of,clean,accrued,dirty,error,error_code\n" +
                    WorkedRow + ",soon,,,,as_of: 'soon' is not a valid date,as_of.not_a_date\n",
                "line 2: as_of: 'soon' is not a valid date\n"},
        CsvCase{"short_and_long_rows_keep_the_header_width",
                {},
                Header + "1000,5.25\n" + WorkedRow + ",extra\n" + "  \n" + WorkedRow + "\n",
                1,
                Priced + "1000,5.25,,,,,,,2 fields where the header has 5,row.field_count\n" + WorkedRow +
                    ",,,,6 fields where the header has 5,row.field_count\n" +
                    "  ,,,,,,,,1 field where the header has 5,row.field_count\n" + WorkedRow + WorkedResults +
                    "\n",
                "line 2: 2 fields where the header has 5\nline 3: 6 fields where the header has 5\n"
                "line 4: 1 field where the header has 5\n"},
        CsvCase{"line_numbers_count_lines_inside_quotes",
                {},
                "note,par,coupon,frequency,maturity,market\r\n\"a\r\nb\r\nc\",1000,5.25,2,8/1/30,4.68\r\n"
                "d,x,5.25,2,8/1/30,4.68\r\n",
                1,
                "note,par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\r\n"
                "\"a\r\nb\r\nc\",1000,5.25,2,8/1/30,4.68,1027.36,22.06,1049.42,,\r\n"
                "d,x,5.25,2,8/1/30,4.68,,,,par: 'x' is not a number,par.not_a_number\r\n",
                "line 5: par: 'x' is not a number\n"},
        CsvCase{"quote_left_open_at_the_end",
                {},
                Header + WorkedRow + "\n1000,5.25,2,8/1/30,\"4.68\n",
                1,
                Priced + WorkedRow + WorkedResults +
                    "\n1000,5.25,2,8/1/30,\"\"\"4.68\",,,,market: the quote opened on line 3 is never "
                    "closed,row.bad_quote\n",
                "line 3: market: the quote opened on line 3 is never closed\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// A header that does not name what a bond needs stops the run before any row: nothing is written,
// and the output is incomplete.
INSTANTIATE_TEST_SUITE_P(
    BadHeaders, CsvTest,
    testing::Values(CsvCase{"missing_columns",
                            {},
                            "par,coupon,market\n1000,5.25,4.68\n",
                            3,
                            "",
                            "line 1: frequency: the header has no such column\nline 1: maturity: the header "
                            "has no such column\n"},
                    CsvCase{"no_rate_or_price",
                            {},
                            "par,coupon,frequency,maturity\n",
                            3,
                            "",
                            "line 1: market: the header has no market, clean or dirty column\n"},
                    CsvCase{"clean_and_dirty_without_market",
                            {},
                            "par,coupon,frequency,maturity,clean,dirty\n",
                            3,
                            "",
                            "line 1: dirty: give one of clean and dirty, or a market column\n"},
                    CsvCase{"a_result_column_twice",
                            {},
                            "par,coupon,frequency,maturity,market,error,Error\n",
                            3,
                            "",
                            "line 1: Error: appears twice\n"},
                    CsvCase{"a_column_twice",
                            {},
                            "par,coupon,frequency,maturity,market,PAR\n",
                            3,
                            "",
                            "line 1: PAR: appears twice\n"}),
    [](const auto& row) { return std::string(row.param.name); });

const std::string Ids = "id,par,coupon,frequency,maturity,market\n";
// The output's header for Ids. It serves as input too: a file that already has the result columns
// gets its figures written into them, so the same text is expected back with no column added.
const std::string PricedIds =
    "id,par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\n";

// A stray quote never merges lines: the line where it stands is kept with its error, and every
// line after it is read as a row of its own.
INSTANTIATE_TEST_SUITE_P(
    StrayQuotes, CsvTest,
    testing::Values(
        CsvCase{"text_after_the_closing_quote",
                {},
                Ids + "\"A2\"x," + WorkedRow + "\nA3," + WorkedRow + "\n\"A4\"," + WorkedRow + "\n",
                1,
                PricedIds + "\"\"\"A2\"\"x\"," + WorkedRow +
                    ",,,,\"id: text after the closing quote in '\"\"A2\"\"x'\",row.bad_quote\n" + "A3," +
                    WorkedRow + WorkedResults + "\nA4," + WorkedRow + WorkedResults + "\n",
                "line 2: id: text after the closing quote in '\"A2\"x'\n"},
        CsvCase{
            "quote_never_closed_takes_no_later_line",
            {},
            Ids + "A2," + WorkedRow + "\n\"A3," + WorkedRow + "\nA4," + WorkedRow + "\nA5," + WorkedRow +
                "\n",
            1,
            PricedIds + "A2," + WorkedRow + WorkedResults + "\n\"\"\"A3\"," + WorkedRow +
                ",,,,id: the quote opened on line 3 is never closed; lines 4 to 5 are read as rows of their "
                "own,row.bad_quote\nA4," +
                WorkedRow + WorkedResults + "\nA5," + WorkedRow + WorkedResults + "\n",
            "line 3: id: the quote opened on line 3 is never closed; lines 4 to 5 are read as rows of their "
            "own\n"},
        CsvCase{
            "quote_closed_lines_later_before_other_text",
            {},
            Ids + "\"A2," + WorkedRow + "\nA3," + WorkedRow + "\n\"A4\"," + WorkedRow + "\n",
            1,
            PricedIds + "\"\"\"A2\"," + WorkedRow +
                ",,,,id: the quote opened on line 2 closes on line 4 with text after it; lines 3 to 4 are "
                "read as rows of their own,row.bad_quote\nA3," +
                WorkedRow + WorkedResults + "\nA4," + WorkedRow + WorkedResults + "\n",
            "line 2: id: the quote opened on line 2 closes on line 4 with text after it; lines 3 to 4 are "
            "read as rows of their own\n"},
        CsvCase{
            "quote_closed_lines_later_in_a_row_of_the_wrong_width",
            {},
            Ids + "\"A2," + WorkedRow + "\nA3," + WorkedRow + "\nA4\",1000,5.25\n",
            1,
            PricedIds + "\"\"\"A2\"," + WorkedRow +
                ",,,,id: the quote opened on line 2 closes on line 4 in a row of 3 fields where the header "
                "has 6; lines 3 to 4 are read as rows of their own,row.bad_quote\nA3," +
                WorkedRow + WorkedResults +
                "\n\"A4\"\"\",1000,5.25,,,,,,,3 fields where the header has 6,row.field_count\n",
            "line 2: id: the quote opened on line 2 closes on line 4 in a row of 3 fields where the header "
            "has 6; lines 3 to 4 are read as rows of their own\nline 4 (id A4\"): 3 fields where the header "
            "has 6\n"},
        CsvCase{"quote_inside_an_unquoted_field_is_text",
                {},
                Ids + "5\" pipe," + WorkedRow + "\n",
                0,
                PricedIds + "\"5\"\" pipe\"," + WorkedRow + WorkedResults + "\n",
                ""},
        CsvCase{"stray_quote_in_the_header_stops_the_run",
                {},
                "\"par\"x,coupon,frequency,maturity,market\n" + WorkedRow + "\n",
                3,
                "",
                "line 1: text after the closing quote in '\"par\"x'\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// A number needs a digit before its exponent: "." stands for a missing value in many files.
INSTANTIATE_TEST_SUITE_P(
    WholeNumbers, CsvTest,
    testing::Values(
        CsvCase{"lone_point_exponent_or_signs",
                {},
                Header + ".,5.25,2,8/1/30,4.68\n1000,5.25,2,8/1/30,e5\n1000,+.e+7,2,8/1/30,4.68\n",
                1,
                Priced + ".,5.25,2,8/1/30,4.68,,,,par: '.' is not a number,par.not_a_number\n" +
                    "1000,5.25,2,8/1/30,e5,,,,market: 'e5' is not a number,market.not_a_number\n" +
                    "1000,+.e+7,2,8/1/30,4.68,,,,coupon: '+.e+7' is not a number,coupon.not_a_number\n",
                "line 2: par: '.' is not a number\nline 3: market: 'e5' is not a number\n"
                "line 4: coupon: '+.e+7' is not a number\n"},
        CsvCase{"point_with_a_digit_on_either_side",
                {},
                Header + "1000.,5.25,2,8/1/30,4.68\n",
                0,
                Priced + "1000.,5.25,2,8/1/30,4.68" + WorkedResults + "\n",
                ""}),
    [](const auto& row) { return std::string(row.param.name); });

// A message shows control characters as escapes and at most 40 characters of the text.
const std::string Nul(1, '\0');
// The escapes belong to the message; the row's own field is written back with its raw bytes. Nul
// is a string built by count because a literal with a zero byte in it would be cut there when
// joined to the others. In the second case the bad number has 1000001 characters and its whole
// line about twenty more, which is below the 1048576 bytes a row may have, so the row is read and
// fails as a number. The message shows 40 ones and an ellipsis.
INSTANTIATE_TEST_SUITE_P(
    MessageTexts, CsvTest,
    testing::Values(
        CsvCase{"control_characters_escaped",
                {},
                Header + "10" + Nul + ",5.25,2,8/1/30,4.68\n1000,5.25,2,8/1/30,4.68\t\x7f\n",
                1,
                Priced + "10" + Nul +
                    ",5.25,2,8/1/30,4.68,,,,par: '10\\0' is not a number,par.not_a_number\n" +
                    "1000,5.25,2,8/1/30,4.68\t\x7f,,,,market: '4.68\\t\\x7f' is not a "
                    "number,market.not_a_number\n",
                "line 2: par: '10\\0' is not a number\nline 3: market: '4.68\\t\\x7f' is not a number\n"},
        CsvCase{"long_text_shortened",
                {},
                Header + std::string(1'000'000, '1') + "x,5.25,2,8/1/30,4.68\n",
                1,
                Priced + std::string(1'000'000, '1') + "x,5.25,2,8/1/30,4.68,,,,par: '" +
                    std::string(40, '1') + "\u2026' is not a number,par.not_a_number\n",
                "line 2: par: '" + std::string(40, '1') + "\u2026' is not a number\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// Where the header has a market column it is the input, whatever else the file holds, and the
// columns of the results are written where they stand: a priced file can be priced again.
INSTANTIATE_TEST_SUITE_P(
    ResultColumns, CsvTest,
    testing::Values(
        CsvCase{"priced_file_priced_again",
                {"--as-of", "2/1/25"},
                PricedIds + "A1," + WorkedRow + WorkedResults +
                    "\nA2,1000,5.25,2,8/1/30,x,,,,market: 'x' is not a number,market.not_a_number\n",
                1,
                PricedIds + "A1," + WorkedRow +
                    ",1025.15,0.27,1025.42,,\nA2,1000,5.25,2,8/1/30,x,,,,market: 'x' is not a number,"
                    "market.not_a_number\n",
                "line 3 (id A2): market: 'x' is not a number\n"},
        CsvCase{"results_in_place_in_any_case_and_order",
                {},
                "Error,Dirty,par,coupon,frequency,maturity,market,note\nold,1,1000,5.25,2,8/1/30,4.68,n\n",
                0,
                "Error,Dirty,par,coupon,frequency,maturity,market,note,clean,accrued,error_code\n,1049.42,"
                "1000,5.25,2,8/"
                "1/30,4.68,n,1027.36,22.06,\n",
                ""},
        CsvCase{"solved_file_priced_at_its_market_rate",
                {},
                "par,coupon,frequency,maturity,clean,market,error\n1000,5.25,2,8/1/30,1,4.68,\n",
                0,
                "par,coupon,frequency,maturity,clean,market,error,accrued,dirty,error_code\n1000,5.25,2,8/1/"
                "30,1027.36,4.68,,22.06,1049.42,\n",
                ""},
        // Figures of an earlier run that this one does not give would stand beside its own.
        CsvCase{"columns_of_results_not_given_are_emptied",
                {},
                "par,coupon,frequency,maturity,clean,accrued,error,duration\n"
                "1000,5.25,2,8/1/30,1027.3606374260,22.06,old,7.1\n",
                0,
                "par,coupon,frequency,maturity,clean,accrued,error,duration,market,error_code\n"
                "1000,5.25,2,8/1/30,1027.3606374260,,,,4.680000,\n",
                ""}),
    [](const auto& row) { return std::string(row.param.name); });

// Each row may name its method and basis; the options give the rest. The market's figures are the
// worked bond's (its flows summed by hand) and the spreadsheet PRICE example on basis 0
// (94.6343616213221; accrued 2.875 x 90/180).
const std::string Methods = "id,par,coupon,frequency,maturity,market,as_of,method,basis\n";
// The method and the basis are echoed as the row gave them: "MARKET" keeps its capitals, and an
// empty field stays empty even when an option supplied the value used.
const std::string PricedMethods =
    "id,par,coupon,frequency,maturity,market,as_of,method,basis,clean,accrued,dirty,error,error_code\n";
const std::string PriceExample = "100,5.75,2,2017-11-15,6.5,2008-02-15";
// The same bond differs by method: rows A and B give 1027.3606 and 1027.6853. B names no basis,
// and its accrued interest shows that days are then counted actual/actual: 153 days of a period of
// 184, times 26.25, is 21.8274. A basis given as an option leaves rows by the estimate as they
// are. Five coupons a year fail because 12 months do not divide by 5. A bad method in a row costs
// that row and status 1; in an option it stops the run with status 2 and no output.
INSTANTIATE_TEST_SUITE_P(
    MethodsPerRow, CsvTest,
    testing::Values(
        CsvCase{"method_and_basis_of_each_row",
                {"--digits", "4"},
                Methods + "A," + WorkedRow + ",,,\nB," + WorkedRow + ",,market,\nC," + PriceExample +
                    ",market,0\nD," + WorkedRow + ",,estimate,\n",
                0,
                PricedMethods + "A," + WorkedRow + ",,,,1027.3606,22.0637,1049.4243,,\nB," + WorkedRow +
                    ",,market,,1027.6853,21.8274,1049.5127,,\nC," + PriceExample +
                    ",market,0,94.6344,1.4375,96.0719,,\nD," + WorkedRow +
                    ",,estimate,,1027.3606,22.0637,1049.4243,,\n",
                ""},
        CsvCase{"options_give_the_defaults",
                {"--method", "market", "--basis", "0", "--digits", "4"},
                Methods + "C," + PriceExample + ",,\nD," + WorkedRow + ",,estimate,\n",
                0,
                PricedMethods + "C," + PriceExample + ",,,94.6344,1.4375,96.0719,,\nD," + WorkedRow +
                    ",,estimate,,1027.3606,22.0637,1049.4243,,\n",
                ""},
        CsvCase{"basis_option_for_rows_that_name_the_market",
                {"--basis", "0", "--digits", "4"},
                Methods + "C," + PriceExample + ",market,\n",
                0,
                PricedMethods + "C," + PriceExample + ",market,,94.6344,1.4375,96.0719,,\n",
                ""},
        CsvCase{
            "bad_methods_and_bases_are_row_errors",
            {},
            Methods + "A," + WorkedRow + ",,markets,\nB," + WorkedRow + ",,market,7\nC," + WorkedRow +
                ",,market,x\nD,1000,5.25,5,8/1/30,4.68,,market,\nE,1000,5.25,2,1/1/25,4.68,,market,\nF," +
                WorkedRow + ",,market,\n",
            1,
            PricedMethods + "A," + WorkedRow +
                ",,markets,,,,,method: 'markets' is not a method: estimate or "
                "market,method.not_a_method\nB," +
                WorkedRow +
                ",,market,7,,,,\"basis: '7' is not a basis: 0 US 30/360, 1 actual/actual, 2 actual/360, 3 "
                "actual/365, 4 European 30/360\",basis.not_a_basis\nC," +
                WorkedRow + ",,market,x,,,,basis: 'x' is not a whole number,basis.not_a_whole_number\n" +
                "D,1000,5.25,5,8/1/30,4.68,,market,,,,,\"frequency: 5 coupons a year do not fall a whole "
                "number "
                "of months apart: the market's method takes 1, 2, 3, 4, 6 or 12, or 0 for a zero-coupon "
                "bond\",frequency.invalid\n" +
                "E,1000,5.25,2,1/1/25,4.68,,market,,,,,maturity: the maturity date 1/1/2025 is not after the "
                "valuation date 1/1/2025,maturity.not_after_valuation_date\nF," +
                WorkedRow + ",,market,,1027.69,21.83,1049.51,,\n",
            "line 2 (id A): method: 'markets' is not a method: estimate or market\n"
            "line 3 (id B): basis: '7' is not a basis: 0 US 30/360, 1 actual/actual, 2 actual/360, 3 "
            "actual/365, 4 "
            "European 30/360\n"
            "line 4 (id C): basis: 'x' is not a whole number\n"
            "line 5 (id D): frequency: 5 coupons a year do not fall a whole number of months apart: the "
            "market's "
            "method takes 1, 2, 3, 4, 6 or 12, or 0 for a zero-coupon bond\n"
            "line 6 (id E): maturity: the maturity date 1/1/2025 is not after the valuation date 1/1/2025\n"},
        // A method is read in any case, as the header's names are. Frequency 0 is a zero-coupon
        // bond, which the market's method would price without the coupon given: refused.
        CsvCase{"method_in_any_case_and_no_coupon_at_frequency_0",
                {},
                Methods + "A," + WorkedRow + ",,MARKET,\nB," + WorkedRow +
                    ",,Market,\nC,1000,5.25,0,8/1/30,4.68,,market,\nD,1000,5.25,0,8/1/30,4.68,,,\n",
                1,
                PricedMethods + "A," + WorkedRow + ",,MARKET,,1027.69,21.83,1049.51,,\nB," + WorkedRow +
                    ",,Market,,1027.69,21.83,1049.51,,\nC,1000,5.25,0,8/1/30,4.68,,market,,,,,\"frequency: "
                    "frequency 0 is a zero-coupon bond; a coupon needs 1, 2, 3, 4, 6 or "
                    "12\",frequency.zero_coupon_with_coupon\n"
                    "D,1000,5.25,0,8/1/30,4.68,,,,775.35,0.00,775.35,,\n",
                "line 4 (id C): frequency: frequency 0 is a zero-coupon bond; a coupon needs 1, 2, 3, 4, 6 "
                "or 12\n"},
        CsvCase{
            "bad_method_option_is_a_usage_error",
            {"--method", "spreadsheet"},
            Methods,
            2,
            "",
            "parvion-price: --method: 'spreadsheet' is not a method: estimate or market\nRun 'parvion-price "
            "--help' for the options.\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// Odd-period dates and a redemption in columns of their own, read for the rows the market's method
// prices; the estimate takes a redemption of 100 and refuses the rest. The market's figures are
// the spreadsheet ODDFPRICE example (113.597717) and PRICE's example repaid at 104 (96.778258).
const std::string OddColumns =
    "id,par,coupon,frequency,maturity,market,as_of,method,basis,issue,first_coupon,redemption\n";
// The odd-period and redemption columns are inputs, so the five results come after them. Expected
// rows need the right run of commas before their figures, one for each of these inputs left empty.
const std::string PricedOddColumns =
    "id,par,coupon,frequency,maturity,market,as_of,method,basis,issue,first_coupon,redemption,clean,accrued,"
    "dirty,error,error_code\n";
// Par to first_coupon, ten fields, with a closing comma that leaves redemption empty. The bond is
// issued on 10/15/2008, inside the regular period from 9/1/2008 to 3/1/2009, so its first coupon
// covers less than a half-year. At 11/11/2008 interest has run for 27 days of a period of 181:
// 3.925 x 27 / 181 is the 0.5855 accrued that the case below expects.
const std::string OddFirstExample = "100,7.85,2,3/1/2021,6.25,11/11/2008,market,1,10/15/2008,3/1/2009,";
INSTANTIATE_TEST_SUITE_P(
    OddPeriodColumns, CsvTest,
    testing::Values(CsvCase{
        "odd_periods_and_redemption_of_each_row",
        {"--digits", "4"},
        OddColumns + "A," + OddFirstExample + "\nB," + PriceExample + ",market,0,,,104\nC," + WorkedRow +
            ",,estimate,,,,100\nD," + WorkedRow + ",,estimate,,,,104\nE," + WorkedRow +
            ",,,,7/1/24,1/1/25,\n",
        1,
        PricedOddColumns + "A," + OddFirstExample + ",113.5977,0.5855,114.1832,,\nB," + PriceExample +
            ",market,0,,,104,96.7783,1.4375,98.2158,,\nC," + WorkedRow +
            ",,estimate,,,,100,1027.3606,22.0637,1049.4243,,\nD," + WorkedRow +
            ",,estimate,,,,104,,,,\"redemption: a redemption of 104 is not par: the estimate repays 100, "
            "only "
            "the market's method repays another amount\",redemption.market_only\nE," +
            WorkedRow +
            ",,,,7/1/24,1/1/25,,,,,\"issue: the issue date 7/1/2024 sets an odd coupon period, which only "
            "the "
            "market's method prices\",issue.market_only\n",
        "line 5 (id D): redemption: a redemption of 104 is not par: the estimate repays 100, only the "
        "market's "
        "method repays another amount\n"
        "line 6 (id E): issue: the issue date 7/1/2024 sets an odd coupon period, which only the market's "
        "method prices\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// --risk adds the durations and the convexity after the prices or the rate, and --coupon-dates the
// coupon period's dates and days, or writes them in the columns of those names. The figures are the
// spreadsheet DURATION example's, held to its published 10.9191452815919, with the modified duration and
// convexity summed flow by flow.
const std::string DurationExample = "100,8,2,2048-01-01";
// The date 2018-07-01 is a coupon date, so nothing is accrued and clean equals dirty. The modified
// duration is the duration over one period's growth: 10.919145 / 1.045 = 10.448943. Without
// --digits these figures have six decimals and the prices two; with --digits 4 all have four. In
// the coupon case 71 days accrued and 110 to the next coupon make the period's 181, and 4 x 71 /
// 181 is the 1.57 accrued. An option that needs the market's method fails the run without it, but
// a row naming the estimate fails alone.
INSTANTIATE_TEST_SUITE_P(
    RiskColumns, CsvTest,
    testing::Values(
        CsvCase{"risk_after_the_prices",
                {"--method", "market", "--risk", "--as-of", "2018-07-01"},
                "id,par,coupon,frequency,maturity,market\nA," + DurationExample + ",9\nB," + DurationExample +
                    ",x\n",
                1,
                "id,par,coupon,frequency,maturity,market,clean,accrued,dirty,duration,modified,convexity,"
                "error,error_code\nA," +
                    DurationExample + ",9,89.72,0.00,89.72,10.919145,10.448943,187.585276,,\nB," +
                    DurationExample + ",x,,,,,,,market: 'x' is not a number,market.not_a_number\n",
                "line 3 (id B): market: 'x' is not a number\n"},
        CsvCase{"risk_after_the_rate_and_in_place",
                {"--method", "market", "--risk", "--as-of", "2018-07-01", "--digits", "4"},
                "convexity,par,coupon,frequency,maturity,clean\nold," + DurationExample + ",89.716633485\n",
                0,
                "convexity,par,coupon,frequency,maturity,clean,market,duration,modified,error,error_"
                "code\n187.5853," +
                    DurationExample + ",89.716633485,9.0000,10.9191,10.4489,,\n",
                ""},
        CsvCase{"risk_refused_for_a_row_by_the_estimate",
                {"--method", "market", "--risk", "--as-of", "2018-07-01"},
                "par,coupon,frequency,maturity,market,method\n" + DurationExample + ",9,estimate\n",
                1,
                "par,coupon,frequency,maturity,market,method,clean,accrued,dirty,duration,modified,convexity,"
                "error,error_code\n" +
                    DurationExample +
                    ",9,estimate,,,,,,,method: the estimate gives no duration or "
                    "convexity,method.estimate_gives_no_risk\n",
                "line 2: method: the estimate gives no duration or convexity\n"},
        CsvCase{
            "risk_needs_the_market_method",
            {"--risk"},
            Header,
            2,
            "",
            "parvion-price: --risk needs --method market: the estimate gives no duration or convexity\nRun "
            "'parvion-price --help' for the options.\n"},
        // The coupon functions' published example: settled 1/25/2011, maturing 11/15/2011, half-yearly,
        // actual/actual: COUPPCD 11/15/2010, COUPNCD 5/15/2011, COUPNUM 2, COUPDAYBS 71, COUPDAYS 181,
        // COUPDAYSNC 110.
        CsvCase{"coupon_dates_after_the_prices_and_in_place",
                {"--method", "market", "--coupon-dates", "--as-of", "2011-01-25"},
                "id,par,coupon,frequency,maturity,market,days_accrued\nA,100,8,2,2011-11-15,9,old\n",
                0,
                "id,par,coupon,frequency,maturity,market,days_accrued,clean,accrued,dirty,previous_coupon,"
                "next_coupon,coupons_left,days_in_period,days_to_next,error,error_code\n"
                "A,100,8,2,2011-11-15,9,71,99.22,1.57,100.79,2010-11-15,2011-05-15,2,181,110,,\n",
                ""},
        CsvCase{"coupon_dates_refused_for_a_row_by_the_estimate",
                {"--method", "market", "--coupon-dates", "--as-of", "2011-01-25"},
                "par,coupon,frequency,maturity,market,method\n100,8,2,2011-11-15,9,estimate\n",
                1,
                "par,coupon,frequency,maturity,market,method,clean,accrued,dirty,previous_coupon,next_coupon,"
                "coupons_left,days_accrued,days_in_period,days_to_next,error,error_code\n"
                "100,8,2,2011-11-15,9,estimate,,,,,,,,,,method: the estimate knows no coupon "
                "dates,method.estimate_gives_no_coupon_dates\n",
                "line 2: method: the estimate knows no coupon dates\n"},
        CsvCase{
            "coupon_dates_need_the_market_method",
            {"--coupon-dates"},
            Header,
            2,
            "",
            "parvion-price: --coupon-dates needs --method market: the estimate knows no coupon dates\nRun "
            "'parvion-price --help' for the options.\n"},
        CsvCase{"risk_column_twice",
                {"--method", "market", "--risk"},
                "par,coupon,frequency,maturity,market,duration,Duration\n",
                3,
                "",
                "line 1: Duration: appears twice\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// A security column mixes bonds, discount paper (from its discount column) and interest at maturity
// in one file, with the figures of each; --security names the kind of rows that name none; a calls
// column adds the worst of maturity and the calls. The figures are those the command pins.
INSTANTIATE_TEST_SUITE_P(
    Securities, CsvTest,
    testing::Values(
        CsvCase{
            "kinds_of_security_in_one_file",
            {"--method", "market"},
            "id,security,par,coupon,frequency,maturity,issue,market,discount,basis\n"
            "B,,1000,5.25,2,8/1/30,,4.68,,\nT,Discount,1000,,,6/1/25,,,4,2\n"
            "N,at-maturity,1000,5,,7/1/25,7/1/24,4.5,,2\nX,discount,1000,5,,6/1/25,,,4,2\n"
            "Y,bill,1000,,,6/1/25,,,4,2\nZ,discount,1000,,,6/1/25,,4,,2\n",
            1,
            "id,security,par,coupon,frequency,maturity,issue,market,discount,basis,clean,accrued,dirty,yield,"
            "equivalent,error,error_code\n"
            "B,,1000,5.25,2,8/1/30,,4.68,,,1027.69,21.83,1049.51,,,,\n"
            "T,Discount,1000,,,6/1/25,,,4,2,983.22,0.00,983.22,4.068256,4.124760,,\n"
            "N,at-maturity,1000,5,,7/1/25,7/1/24,4.5,,2,1001.89,25.56,1027.45,,,,\n"
            "X,discount,1000,5,,6/1/25,,,4,2,,,,,,\"coupon: discount paper has no coupon, which a bond and "
            "interest paid at maturity have\",coupon.not_of_this_security\n"
            "Y,bill,1000,,,6/1/25,,,4,2,,,,,,\"security: 'bill' is not a security: bond, discount or "
            "at-maturity\",security.not_a_security\n"
            "Z,discount,1000,,,6/1/25,,4,,2,,,,,,discount: no value given,discount.no_value\n",
            "line 5 (id X): coupon: discount paper has no coupon, which a bond and interest paid at maturity "
            "have\nline 6 (id Y): security: 'bill' is not a security: bond, discount or at-maturity\n"
            "line 7 (id Z): discount: no value given\n"},
        CsvCase{"discount_paper_from_its_price",
                {"--security", "discount", "--basis", "2"},
                "par,maturity,clean\n1000,6/1/25,983\n1000,6/1/26,950\n",
                0,
                "par,maturity,clean,discount,yield,equivalent,error,error_code\n1000,6/1/"
                "25,983,4.052980,4.123072,4.180337,,\n"
                "1000,6/1/26,950,3.488372,3.671971,,,\n",
                ""},
        CsvCase{"discount_paper_without_its_rate",
                {"--security", "discount"},
                "par,maturity,market\n1000,6/1/25,4\n",
                3,
                "",
                "line 1: discount: the header has no discount or clean column\n"},
        CsvCase{
            "calls_and_the_worst",
            {"--method", "market"},
            "id,par,coupon,frequency,maturity,clean,calls\nA,1000,5.25,2,8/1/30,1040,8/1/27@102;8/1/28@101\n"
            "B,1000,5.25,2,8/1/30,1040,\nC,1000,5.25,2,8/1/30,1040,8/1/27\n",
            1,
            "id,par,coupon,frequency,maturity,clean,calls,market,worst,worst_date,error,error_code\n"
            "A,1000,5.25,2,8/1/30,1040,8/1/27@102;8/1/28@101,4.432697,4.293878,2028-08-01,,\n"
            "B,1000,5.25,2,8/1/30,1040,,4.432697,4.432697,2030-08-01,,\n"
            "C,1000,5.25,2,8/1/30,1040,8/1/27,,,,calls: '8/1/27' is not DATE@PRICE,calls.not_date_at_price\n",
            "line 4 (id C): calls: '8/1/27' is not DATE@PRICE\n"},
        // Each refusal of a security's terms is its row's error, the good rows priced beside them.
        CsvCase{
            "refusals_of_each_security",
            {"--method", "market"},
            "id,security,par,coupon,frequency,maturity,issue,market,discount,calls\n"
            "A,discount,1000,,,1/1/25,,,4,\nB,discount,1000,,,6/1/25,,,300,\n"
            "C,at-maturity,1000,5,,7/1/25,1/1/25,4,,\nD,bond,1000,5,2,8/1/30,,4,,8/1/31@101\n"
            "E,bond,1000,5,2,8/1/30,,4,,8/1/27@0\nF,discount,1000,,,6/1/25,,,4,8/1/27@101\n"
            "G,bond,1000,5,2,8/1/30,,4,,8/1/27@101\n",
            1,
            "id,security,par,coupon,frequency,maturity,issue,market,discount,calls,clean,accrued,dirty,yield,"
            "equivalent,worst,worst_date,error,error_code\n"
            "A,discount,1000,,,1/1/25,,,4,,,,,,,,,maturity: the maturity date 1/1/2025 is not after the "
            "valuation date 1/1/2025,maturity.not_after_valuation_date\n"
            "B,discount,1000,,,6/1/25,,,300,,,,,,,,,discount: a discount of 300 gives no price above 0: it "
            "must be below 241.721854304636,discount.no_price\n"
            "C,at-maturity,1000,5,,7/1/25,1/1/25,4,,,,,,,,,,issue: the issue date 1/1/2025 is not before the "
            "valuation date 1/1/2025,issue.not_before_valuation_date\n"
            "D,bond,1000,5,2,8/1/30,,4,,8/1/31@101,,,,,,,,calls: the call date 8/1/2031 is not between the "
            "valuation date 1/1/2025 and the maturity date 8/1/2030,calls.outside_life\n"
            "E,bond,1000,5,2,8/1/30,,4,,8/1/27@0,,,,,,,,calls: a call price of 0 on 8/1/2027 repays "
            "nothing: it must be above 0,calls.not_positive\n"
            "F,discount,1000,,,6/1/25,,,4,8/1/27@101,,,,,,,,\"calls: discount paper has no calls, which a "
            "bond has\",calls.not_of_this_security\n"
            "G,bond,1000,5,2,8/1/30,,4,,8/1/27@101,1049.57,20.79,1070.36,,,1033.31,2027-08-01,,\n",
            "line 2 (id A): maturity: the maturity date 1/1/2025 is not after the valuation date 1/1/2025\n"
            "line 3 (id B): discount: a discount of 300 gives no price above 0: it must be below "
            "241.721854304636\n"
            "line 4 (id C): issue: the issue date 1/1/2025 is not before the valuation date 1/1/2025\n"
            "line 5 (id D): calls: the call date 8/1/2031 is not between the valuation date 1/1/2025 and "
            "the maturity date 8/1/2030\n"
            "line 6 (id E): calls: a call price of 0 on 8/1/2027 repays nothing: it must be above 0\n"
            "line 7 (id F): calls: discount paper has no calls, which a bond has\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// --columns names the columns of input without a header row, --no-header leaves the header
// out: any chunk of a file is then priced alone.
INSTANTIATE_TEST_SUITE_P(
    Chunks, CsvTest,
    testing::Values(
        CsvCase{"columns_and_no_header",
                {"--columns", "id,par,coupon,frequency,maturity,market", "--no-header", "--as-of", "1/1/25"},
                "A1," + WorkedRow + "\nA2,1000,5.25,2,8/1/30,x\n",
                1,
                "A1," + WorkedRow + WorkedResults +
                    "\nA2,1000,5.25,2,8/1/30,x,,,,market: 'x' is not a number,market.not_a_number\n",
                "line 2 (id A2): market: 'x' is not a number\n"},
        CsvCase{"columns_give_the_header",
                {"--columns", "id,par,coupon,frequency,maturity,market", "--as-of", "1/1/25"},
                "A1," + WorkedRow + "\r\n",
                0,
                "id,par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\r\nA1," +
                    WorkedRow + WorkedResults + "\r\n",
                ""},
        CsvCase{"columns_of_an_empty_chunk",
                {"--columns", "par,coupon,frequency,maturity,market", "--as-of", "1/1/25"},
                "",
                0,
                "",
                ""},
        CsvCase{"no_header_drops_the_input_header",
                {"--no-header"},
                Header + WorkedRow + "\n",
                0,
                WorkedRow + WorkedResults + "\n",
                ""},
        CsvCase{
            "columns_that_describe_no_bond",
            {"--columns", "par,coupon,maturity", "--as-of", "1/1/25"},
            WorkedRow + "\n",
            2,
            "",
            "parvion-price: --columns: frequency: the header has no such column\nRun 'parvion-price --help' "
            "for the options.\n"},
        // Chunks may be priced on machines in other time zones, each with its own today.
        CsvCase{"columns_need_a_valuation_date",
                {"--columns", "par,coupon,frequency,maturity,market"},
                WorkedRow + "\n",
                2,
                "",
                "parvion-price: --as-of is needed with --no-header, --columns and standard input, unless the "
                "rows "
                "have an as_of column: rows priced in pieces, or again another day, must share one valuation "
                "date\nRun 'parvion-price --help' for the options.\n"},
        // Engines that hand over each file whole send its header line with its rows.
        CsvCase{"header_lines_repeating_the_columns_are_no_rows",
                {"--columns", "id,par,coupon,frequency,maturity,market", "--no-header", "--as-of", "1/1/25"},
                "ID, Par,coupon,FREQUENCY,maturity,market\nA1," + WorkedRow + "\n" + Ids + "A2," + WorkedRow +
                    "\n",
                0,
                "A1," + WorkedRow + WorkedResults + "\nA2," + WorkedRow + WorkedResults + "\n",
                ""},
        CsvCase{"a_header_line_is_written_once_as_the_header",
                {"--columns", "id,par,coupon,frequency,maturity,market", "--as-of", "1/1/25"},
                Ids + "A1," + WorkedRow + "\n" + Ids,
                0,
                PricedIds + "A1," + WorkedRow + WorkedResults + "\n",
                ""},
        CsvCase{"a_line_of_other_names_is_a_bad_row",
                {"--columns", "id,par,coupon,frequency,maturity,market", "--no-header", "--as-of", "1/1/25"},
                "id,par,coupon,frequency,maturity,rate\n",
                1,
                "id,par,coupon,frequency,maturity,rate,,,,par: 'par' is not a number,par.not_a_number\n",
                "line 1 (id id): par: 'par' is not a number\n"},
        // Files joined with cat: each one's header line, and its byte-order mark, in every mode.
        CsvCase{"header_lines_of_joined_files_are_no_rows",
                {},
                Ids + "A1," + WorkedRow + "\n\xEF\xBB\xBFID,Par,Coupon,Frequency,Maturity,Market\nA2," +
                    WorkedRow + "\n",
                0,
                PricedIds + "A1," + WorkedRow + WorkedResults + "\nA2," + WorkedRow + WorkedResults + "\n",
                ""},
        CsvCase{"byte_order_mark_with_columns",
                {"--columns", "id,par,coupon,frequency,maturity,market", "--no-header", "--as-of", "1/1/25"},
                "\xEF\xBB\xBF"
                "A1," +
                    WorkedRow + "\n",
                0,
                "A1," + WorkedRow + WorkedResults + "\n",
                ""},
        // A line beyond the longest a row may be is read past, not held.
        CsvCase{"a_line_too_long_is_a_bad_row",
                {"--row-errors", "ok"},
                Ids + "A1," + WorkedRow + std::string(1 << 21, '0') + "\nA2," + WorkedRow + "\n",
                0,
                PricedIds +
                    ",,,,,,,,,\"the line is longer than 1048576 bytes, the most a row may have, so none of "
                    "its fields is read\",row.too_long\nA2," +
                    WorkedRow + WorkedResults + "\n",
                "line 2: the line is longer than 1048576 bytes, the most a row may have, so none of its "
                "fields is "
                "read\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// What the exit status says of rows written with an error, and the id that names them in the
// messages, which chunks priced apart cannot name by line.
INSTANTIATE_TEST_SUITE_P(
    RowErrors, CsvTest,
    testing::Values(
        CsvCase{"flagged_rows_exit_0_when_ok",
                {"--row-errors", "ok"},
                Ids + "A1," + WorkedRow + "\nA2,1000,5.25,2,8/1/30,x\n",
                0,
                PricedIds + "A1," + WorkedRow + WorkedResults +
                    "\nA2,1000,5.25,2,8/1/30,x,,,,market: 'x' is not a number,market.not_a_number\n",
                "line 3 (id A2): market: 'x' is not a number\n"},
        CsvCase{"fail_is_the_default",
                {"--row-errors", "fail"},
                Ids + "A2,1000,5.25,2,8/1/30,x\n",
                1,
                PricedIds + "A2,1000,5.25,2,8/1/30,x,,,,market: 'x' is not a number,market.not_a_number\n",
                "line 2 (id A2): market: 'x' is not a number\n"},
        CsvCase{"ok_still_fails_a_header_that_names_no_bond",
                {"--row-errors", "ok"},
                "par,coupon,market\n",
                3,
                "",
                "line 1: frequency: the header has no such column\nline 1: maturity: the header has no such "
                "column\n"},
        CsvCase{
            "unknown_policy",
            {"--row-errors", "skip"},
            Ids,
            2,
            "",
            "parvion-price: --row-errors: 'skip' is neither fail nor ok\nRun 'parvion-price --help' for the "
            "options.\n"},
        CsvCase{"id_column_named",
                {"--id-column", "Ref"},
                "ref,par,coupon,frequency,maturity,market\nR\t7,1000,5.25,2,8/1/30,x\n",
                1,
                "ref,par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\nR\t7,1000,5."
                "25,2,8/1/"
                "30,x,,,,"
                "market: 'x' is not a number,market.not_a_number\n",
                "line 2 (id R\\t7): market: 'x' is not a number\n"},
        CsvCase{"id_column_missing",
                {"--id-column", "ref"},
                Ids + "A2," + WorkedRow + "\n",
                3,
                "",
                "line 1: ref: the header has no such column, which --id-column names\n"},
        CsvCase{"id_column_missing_from_the_columns",
                {"--id-column", "ref", "--columns", "id,par,coupon,frequency,maturity,market", "--as-of",
                 "1/1/25"},
                "",
                2,
                "",
                "parvion-price: --columns: ref: the header has no such column, which --id-column names\nRun "
                "'parvion-price --help' for the options.\n"},
        // A file of bad rows does not flood standard error: after the limit, one line counts the rest.
        CsvCase{"messages_up_to_the_limit_then_a_count",
                {"--max-messages", "1"},
                Header + "1000,5.25,2,8/1/30,x\n1000,5.25,2,8/1/30,y\n1000,5.25,2,x,4.68\n",
                1,
                Priced + "1000,5.25,2,8/1/30,x,,,,market: 'x' is not a number,market.not_a_number\n"
                         "1000,5.25,2,8/1/30,y,,,,market: 'y' is not a number,market.not_a_number\n"
                         "1000,5.25,2,x,4.68,,,,maturity: 'x' is not a valid date,maturity.not_a_date\n",
                "line 2: market: 'x' is not a number\nparvion-price: 2 more rows with an error "
                "(--max-messages 1)\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// Input that gives its text, then fails as a failing disk does.
class FailingInput : public std::streambuf {
 public:
  // Keeps its own copy of the text. The caller passes a temporary that is gone after the
  // declaration, so a view or a reference would dangle by the first read.
  explicit FailingInput(std::string text) : text_(std::move(text)) {}

 protected:
  // Serves block reads, the ones that reach a stream buffer through sgetn. Nothing else is
  // overridden, and the underflow inherited from std::streambuf reports the end of the input. A
  // reader that went character by character would therefore see an empty input and not the
  // failure, so the test depends on the input being read in blocks.
  std::streamsize xsgetn(char* data, std::streamsize size) override {
    // Tested on entry, so the text is handed out in full first and the error comes with the call
    // after it. Returning 0 here would look like an ordinary end of input. EIO is what gives the
    // expected message its "Input/output error".
    if (given_ == text_.size()) throw std::system_error(EIO, std::generic_category(), "read");
    // A request for more than is left gets a short count, not an error. The subtraction cannot
    // wrap, since given_ never passes the text's size. The cast gives std::min two arguments of
    // one type, the size asked for being signed.
    const std::size_t count = std::min(text_.size() - given_, static_cast<std::size_t>(size));
    // Copies plain bytes from where the last call stopped and adds no zero byte at the end.
    text_.copy(data, count, given_);
    given_ += count;
    return static_cast<std::streamsize>(count);
  }

 private:
  std::string text_;
  // Bytes already handed out, from 0 to text_.size(); reaching the size is what arms the failure.
  std::size_t given_ = 0;
};

// A read error is neither an end of input nor a bad row. What was read before it has to come out
// priced, the message has to name the input and the system's reason, and the status has to say
// that the output is incomplete. Otherwise a script would take the rows it got for the whole file.
TEST(PriceCsv, SaysWhenTheInputFailsPartWay) {
  // The row ends with its line end, so it is complete when the failure comes and the warning about
  // an input cut short in its last line is not expected.
  FailingInput failing(Header + WorkedRow + "\n");
  // The stream does not own its buffer, so the buffer is declared first and is destroyed last.
  std::istream in(&failing);
  std::ostringstream out;
  std::ostringstream err;
  // Built without the table's test body, so the date that standard input needs is given here. It
  // is the day on which WorkedResults holds.
  const std::vector<const char*> argv{"parvion-price", "--csv", "-", "--as-of", "1/1/25"};
  // The status is 3, as for a header that cannot be used, and not 1, which would say that the
  // output is complete with some rows in error. The temporary clock lasts until the call has
  // returned.
  EXPECT_EQ(RunPriceCommand(static_cast<int>(argv.size()), argv.data(), in, out, err, FixedClock()), 3);
  // The row read before the failure is written and not thrown away with the error.
  EXPECT_EQ(out.str(), Priced + WorkedRow + WorkedResults + "\n");
  // One message for the whole run, without a line number, since no line is at fault. The words
  // after the last colon are the C library's for EIO, so this comparison depends on the platform's
  // wording.
  EXPECT_EQ(err.str(), "parvion-price: cannot read standard input: Input/output error\n");
}

// An input far larger than the reader's buffer, every row of it written, in order.
TEST(PriceCsv, StreamsInputsLargerThanItsBuffers) {
  // The input comes to 588930 bytes: a header of 40 and 20000 rows of 26 to 30 bytes each.
  std::string input = "id," + std::string("par,coupon,frequency,maturity,market\n");
  std::string expected = "id,par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\n";
  // The id grows from one digit to five, so rows differ in length and the edges of a buffer fall
  // at different places within them. It also makes each row distinct: the bond is the same
  // throughout, and without the id a row lost and another repeated would not show in the output.
  for (int i = 0; i < 20000; ++i) {
    const std::string id = std::to_string(i);
    input.append(id).append(",").append(WorkedRow).append("\n");
    expected.append(id).append(",").append(WorkedRow).append(WorkedResults).append("\n");
  }
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  // Goes to PriceCsv directly, past the reading of options, because the counts it returns are
  // checked below. The settings are filled by position, so a member added or moved in CsvSettings
  // changes what these values mean. The valuation date in them has to stay the day of
  // WorkedResults, to which each row is held.
  const CsvSummary summary = PriceCsv(in, out, err, CsvSettings{{45658, 2025}, std::nullopt, {}, true});
  // The header is not counted: 20001 lines go in and 20000 rows are reported.
  EXPECT_EQ(summary.Rows, 20000);
  EXPECT_EQ(summary.FailedRows, 0);
  // Comparing the whole text at once catches a row lost, repeated, split or out of order where one
  // buffer ends and the next begins.
  EXPECT_EQ(out.str(), expected);
}

}  // namespace
}  // namespace parvion
