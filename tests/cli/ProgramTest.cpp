// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "TemporaryFolder.h"

// End-to-end tests that start the built command-line program as a child process and compare its
// exit status, standard output and standard error with exact expected text. Nearly all of them go
// through one fixture helper, which writes the input file, spawns the program, waits for it and
// reads back what it wrote. The pipe test spawns the program itself, because it must exchange data
// while the program is still running. The runs of one test share a folder, so a later run
// overwrites the stream files of an earlier one. Expected figures are compared as text, so
// rounding and the number of digits are part of what is tested.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using parvion::TemporaryFolder;

// What one finished run left behind. The texts are complete, because they are read after the
// program has exited.
struct Outcome {
  // The exit status, not the raw wait status. The tests expect 0 for success, 1 when rows carry
  // errors or no market rate fits the price, 2 for a bad or missing option, and 3 when the input
  // cannot be read or the output cannot be delivered in full.
  int status;
  // Left empty when the caller sent standard output elsewhere, so in that case an empty string
  // says nothing about what the program printed.
  std::string out;
  std::string err;
};

// Binary mode keeps carriage returns as they are, which the tests of line ends depend on. A file
// that cannot be opened gives an empty string, not an error.
std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The built program run as a user runs it, its standard streams in files of its own folder.
class ProgramTest : public testing::Test {
 protected:
  // An empty output path means the folder's own "out" file, whose text is returned; any other path
  // receives standard output and is not read back. A null timeZone leaves the inherited TZ as it
  // is.
  Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
              const std::string& output = "", const char* timeZone = nullptr) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program opens it. Opening it also truncates the input of an earlier run in
    // the same test.
    std::ofstream(folder_ / "in", std::ios::binary) << input;
    // The paths are kept in named strings, so the pointers handed to the file actions below stay
    // valid until the spawn.
    const std::string in = (folder_ / "in").string();
    const std::string out = output.empty() ? (folder_ / "out").string() : output;
    const std::string err = (folder_ / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    // O_TRUNC matters when a test runs the program more than once: without it, a shorter output
    // would keep the tail of the longer one before it.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // By convention the first argument is the program itself. The casts are needed because
    // posix_spawn takes pointers to non-const characters, though it does not change the strings.
    std::vector<char*> argv{const_cast<char*>(PARVION_PRICE)};
    // These pointers refer to the caller's strings, which must outlive the spawn; args is a
    // reference to them, so they do.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The test's own environment, with TZ replaced where one is given.
    std::vector<char*> environment;
    // Declared outside the condition because the environment list stores a pointer into this
    // string, which must still exist when the program is spawned.
    const std::string zone = timeZone ? std::string("TZ=") + timeZone : std::string();
    for (char** variable = environ; *variable; ++variable) {
      // The old TZ entry is left out, not merely followed by a new one, since with two entries of
      // the same name it is unclear which would win. The comparison includes the equals sign, so a
      // variable whose name just begins with TZ is kept.
      if (!timeZone || std::string_view(*variable).substr(0, 3) != "TZ=") environment.push_back(*variable);
    }
    if (timeZone) environment.push_back(const_cast<char*>(zone.c_str()));
    environment.push_back(nullptr);
    pid_t pid = 0;
    // The path is used as given, with no search of PATH. An error comes back as the return value
    // and not in errno, hence the comparison with 0 below.
    const int spawned = posix_spawn(&pid, PARVION_PRICE, &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns an Outcome.
    EXPECT_EQ(spawned, 0);
    int status = 0;
    // The wait has to come before the files are read, or the texts could be cut off in the middle.
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status, so a crash is reported here as a failure of
    // its own.
    EXPECT_TRUE(WIFEXITED(status));
    // Standard output is read back only from the folder's own file. Reading /dev/full, which some
    // tests pass as the output, would yield zero bytes without end.
    return {WEXITSTATUS(status), output.empty() ? Contents(out) : "", Contents(err)};
  }

  // The test framework builds a new fixture object for each test, so tests do not see one
  // another's files, while several runs within one test do.
  TemporaryFolder folder_;
};

// A bond with neither a market rate nor a price, so a test must add one of them to get an answer;
// given alone, it serves as a usage error. Half-yearly payments of 26.25 fall on 1 February and 1
// August.
const std::vector<std::string> WorkedBond{"--par", "1000",       "--coupon", "5.25",    "--frequency",
                                          "2",     "--maturity", "8/1/30",   "--as-of", "1/1/25"};

// Takes the first list by value and appends to that copy, so shared lists such as WorkedBond stay
// unchanged. Options are added at the end and do not replace earlier ones of the same name.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(ProgramTest, PricesTheWorkedBond) {
  // No --method is given, so this pins the default, the estimate. Its accrued interest of 22.06
  // differs from the 21.83 of the market's method for the same bond.
  const Outcome run = Run(With(WorkedBond, {"--market", "4.68"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "clean 1027.36\naccrued 22.06\ndirty 1049.42\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(ProgramTest, SolvesForTheMarketRate) {
  // The price carries ten decimals because the answer is checked to six. Feeding back the rounded
  // 1027.36 would move the rate by about 0.00001, enough to change the last digits printed.
  const Outcome run = Run(With(WorkedBond, {"--clean", "1027.3606374260"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "market 4.680000\n");
  // No rate from 0 upwards can reach this price: even undiscounted, the twelve payments of 26.25
  // and the 1000 at maturity add up to just 1315.
  const Outcome none = Run(With(WorkedBond, {"--clean", "5000"}));
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix. Whatever follows the 5000 in the message is left open.
  EXPECT_EQ(none.err.rfind("parvion-price: --clean: no market rate from 0 to 100 gives 5000", 0), 0U)
      << none.err;
}

// The market's method as its interface is pinned, through the built program. The risk figures of
// the worked bond are its twelve flows summed by hand at 4.68% compounded half-yearly.
TEST_F(ProgramTest, AnswersByTheMarketsMethodAsPinned) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // The second row omits --basis and --digits yet expects the prices of the first, which pins
  // basis 1 and two decimals as the defaults. Accrued interest is 26.25 * 153 / 184 = 21.83,
  // counting actual days from 1 August to 1 January. Modified duration is the duration over one
  // half-year's growth: 4.821621 / 1.0234 = 4.711374.
  const std::vector<Row> rows{
      {"prices",
       With(WorkedBond, {"--method", "market", "--basis", "1", "--market", "4.68", "--digits", "2"}), 0,
       "clean 1027.69\naccrued 21.83\ndirty 1049.51\n"},
      {"prices and risk", With(WorkedBond, {"--method", "market", "--market", "4.68", "--risk"}), 0,
       "clean 1027.69\naccrued 21.83\ndirty 1049.51\nduration 4.821621\nmodified 4.711374\nconvexity "
       "26.794510\n"},
      {"yield on basis 0",
       {"--method", "market", "--basis", "0", "--par", "1000", "--coupon", "5.75", "--frequency", "2",
        "--maturity", "2017-11-15", "--clean", "946.343616213221", "--as-of", "2008-02-15"},
       0,
       "market 6.500000\n"},
      {"risk with the estimate", With(WorkedBond, {"--market", "4.68", "--risk"}), 2, ""},
  };
  for (const Row& row : rows) {
    const Outcome run = Run(row.args);
    EXPECT_EQ(run.status, row.status) << row.name << "\n" << run.err;
    EXPECT_EQ(run.out, row.out) << row.name;
    // The refused row must also point to the way out, the option that makes risk figures
    // available.
    if (row.status == 2) {
      EXPECT_NE(run.err.find("--method market"), std::string::npos) << run.err;
    }
  }
}

// The spreadsheet bond functions' published examples, per 100 of par: ODDFPRICE, ODDFYIELD,
// ODDLPRICE, ODDLYIELD, and PRICE's own example (settlement 2/15/2008, maturity 11/15/2017,
// coupon 5.75 %, yield 6.5 %, basis 0) at a redemption of 104, which the same formula prices at
// 96.778258 (the example prints 94.634362 at 100).
TEST_F(ProgramTest, GivesThePublishedOddPeriodAndRedemptionExamples) {
  const std::vector<std::string> market{"--method", "market", "--par", "100", "--frequency", "2"};
  // Coupon dates run back from 1 March 2021 in half-years, so the stretch from the issue on 15
  // October to the first coupon on 1 March is shorter than a regular period.
  const std::vector<std::string> oddFirst =
      With(market, {"--as-of", "11/11/2008", "--maturity", "3/1/2021", "--issue", "10/15/2008",
                    "--first-coupon", "3/1/2009"});
  const std::vector<std::string> oddLast = With(market, {"--coupon", "3.75", "--basis", "0"});
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string firstLine;
  };
  // The digits in each row match those of the published value. In the last row the extra 4 of
  // redemption is discounted over 19.5 half-years at 3.25%: 4 / 1.0325^19.5 is about 2.1439, the
  // gap between 94.634362 and 96.778258.
  const std::vector<Row> rows{
      {"ODDFPRICE", With(oddFirst, {"--coupon", "7.85", "--market", "6.25", "--basis", "1", "--digits", "6"}),
       "clean 113.597717"},
      {"ODDFYIELD", With(oddFirst, {"--coupon", "5.75", "--clean", "84.50", "--basis", "0", "--digits", "7"}),
       "market 7.7245542"},
      {"ODDLPRICE",
       With(oddLast, {"--as-of", "2/7/2008", "--maturity", "6/15/2008", "--last-coupon", "10/15/2007",
                      "--market", "4.05", "--digits", "6"}),
       "clean 99.878286"},
      {"ODDLYIELD",
       With(oddLast, {"--as-of", "4/20/2008", "--maturity", "6/15/2008", "--last-coupon", "12/24/2007",
                      "--clean", "99.875", "--digits", "7"}),
       "market 4.5192236"},
      {"PRICE at a redemption of 104",
       With(market, {"--as-of", "2/15/2008", "--maturity", "11/15/2017", "--coupon", "5.75", "--market",
                     "6.5", "--basis", "0", "--redemption", "104", "--digits", "6"}),
       "clean 96.778258"},
  };
  for (const Row& row : rows) {
    const Outcome run = Run(row.args);
    EXPECT_EQ(run.status, 0) << row.name << "\n" << run.err;
    // Just the first line is compared, because the published examples give one value each; it
    // holds the price or the rate, whichever was asked for.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), row.firstLine) << row.name;
  }
}

// The coupon functions' published example through the program: settled 1/25/2011, maturing
// 11/15/2011, half-yearly, actual/actual; COUPPCD 11/15/2010, COUPNCD 5/15/2011, COUPNUM 2,
// COUPDAYBS 71, COUPDAYS 181, COUPDAYSNC 110.
TEST_F(ProgramTest, GivesThePublishedCouponExample) {
  const Outcome run =
      Run({"--method", "market", "--par", "100", "--coupon", "8", "--frequency", "2", "--maturity",
           "11/15/2011", "--as-of", "1/25/2011", "--basis", "1", "--market", "9", "--coupon-dates"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The figures can be checked against one another: 71 days accrued and 110 to go make the 181 of
  // the period, and the accrued interest is 4 * 71 / 181 = 1.57.
  EXPECT_EQ(run.out,
            "clean 99.22\naccrued 1.57\ndirty 100.79\nprevious_coupon 2010-11-15\nnext_coupon 2011-05-15\n"
            "coupons_left 2\ndays_accrued 71\ndays_in_period 181\ndays_to_next 110\n");
}

// The published examples of the spreadsheet's money-market, accrued-interest and bond functions,
// through the program: each row's line is the function's value as its documentation prints it (a
// rate in percent), to the digits printed there. A call prices as PRICE, YIELD, ODDLPRICE and
// ODDLYIELD price the bond repaid on the call date.
TEST_F(ProgramTest, GivesThePublishedMoneyMarketAndCallExamples) {
  const std::vector<std::string> bill{"--security", "discount", "--par", "100", "--basis", "2"};
  const std::vector<std::string> note{"--security", "at-maturity", "--par", "100"};
  const std::vector<std::string> market{"--method", "market", "--basis", "0", "--frequency", "2"};
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string line;
  };
  // Some published functions answer a different question, so their result goes in as an input and
  // a known amount comes out. RECEIVED is one: with its 1014584.654 as par, 90 days at a 5.75%
  // discount on a 360-day year give 1014584.654 * (1 - 0.0575 * 90 / 360) = 1000000.00, the amount
  // invested. INTRATE likewise takes the redemption as par: 14420 / 1000000 * 360 / 90 = 5.768%.
  const std::vector<Row> rows{
      {"PRICEDISC 99.79583333",
       With(bill, {"--maturity", "3/1/2008", "--as-of", "2/16/2008", "--discount", "5.25", "--digits", "8"}),
       "clean 99.79583333"},
      {"DISC 0.052420213, basis 1",
       {"--security", "discount", "--par", "100", "--basis", "1", "--maturity", "6/15/2018", "--as-of",
        "1/25/2018", "--clean", "97.975", "--digits", "7"},
       "discount 5.2420213"},
      {"YIELDDISC 0.052823",
       With(bill, {"--maturity", "3/1/2008", "--as-of", "2/16/2008", "--clean", "99.795", "--digits", "4"}),
       "yield 5.2823"},
      {"INTRATE 0.05768, for the par",
       {"--security", "discount", "--par", "1014420", "--basis", "2", "--maturity", "5/15/2008", "--as-of",
        "2/15/2008", "--clean", "1000000"},
       "yield 5.768000"},
      {"RECEIVED 1,014,584.654, for the par",
       {"--security", "discount", "--par", "1014584.654", "--basis", "2", "--maturity", "5/15/2008",
        "--as-of", "2/15/2008", "--discount", "5.75"},
       "clean 1000000.00"},
      {"TBILLPRICE 98.45", With(bill, {"--maturity", "6/1/2008", "--as-of", "3/31/2008", "--discount", "9"}),
       "clean 98.45"},
      {"TBILLYIELD 0.091417",
       With(bill, {"--maturity", "6/1/2008", "--as-of", "3/31/2008", "--clean", "98.45", "--digits", "4"}),
       "yield 9.1417"},
      {"TBILLEQ 0.094151",
       With(bill, {"--maturity", "6/1/2008", "--as-of", "3/31/2008", "--discount", "9.14", "--digits", "4"}),
       "equivalent 9.4151"},
      {"PRICEMAT 99.98449888",
       With(note, {"--coupon", "6.1", "--issue", "11/11/2007", "--maturity", "4/13/2008", "--as-of",
                   "2/15/2008", "--market", "6.1", "--basis", "0", "--digits", "8"}),
       "clean 99.98449888"},
      {"YIELDMAT 0.060954",
       With(note, {"--coupon", "6.25", "--issue", "11/8/2007", "--maturity", "11/3/2008", "--as-of",
                   "3/15/2008", "--clean", "100.0123", "--basis", "0", "--digits", "4"}),
       "market 6.0954"},
      {"ACCRINTM 20.54794521",
       {"--security", "at-maturity", "--par", "1000", "--coupon", "10", "--issue", "4/1/2008", "--as-of",
        "6/15/2008", "--maturity", "12/15/2008", "--market", "5", "--basis", "3", "--digits", "8"},
       "accrued 20.54794521"},
      {"ACCRINT 16.666666667",
       With(market, {"--par", "1000", "--coupon", "10", "--maturity", "8/31/2013", "--issue", "3/1/2008",
                     "--first-coupon", "8/31/2008", "--as-of", "5/1/2008", "--market", "5", "--digits", "9"}),
       "accrued 16.666666667"},
      {"ACCRINT 15.55555556, issued 3/5/2008",
       With(market, {"--par", "1000", "--coupon", "10", "--maturity", "8/31/2013", "--issue", "3/5/2008",
                     "--first-coupon", "8/31/2008", "--as-of", "5/1/2008", "--market", "5", "--digits", "8"}),
       "accrued 15.55555556"},
      {"PRICE 94.63436162 to a call on a coupon date",
       With(market, {"--par", "100", "--coupon", "5.75", "--maturity", "11/15/2020", "--call",
                     "11/15/2017@100", "--as-of", "2/15/2008", "--market", "6.5", "--digits", "8"}),
       "call 2017-11-15 100.00000000 94.63436162"},
      {"YIELD 0.065 to a call on a coupon date",
       With(market, {"--par", "100", "--coupon", "5.75", "--maturity", "11/15/2020", "--call",
                     "11/15/2016@100", "--as-of", "2/15/2008", "--clean", "95.04287", "--digits", "3"}),
       "call 2016-11-15 100.000 6.500"},
      {"ODDLPRICE 99.87828601 to a call in an odd last period",
       With(market,
            {"--par", "100", "--coupon", "3.75", "--maturity", "12/15/2008", "--last-coupon", "10/15/2007",
             "--call", "6/15/2008@100", "--as-of", "2/7/2008", "--market", "4.05", "--digits", "8"}),
       "call 2008-06-15 100.00000000 99.87828601"},
      {"ODDLYIELD 0.045192 to a call between coupon dates",
       With(market, {"--par", "100", "--coupon", "3.75", "--maturity", "12/24/2012", "--call",
                     "6/15/2008@100", "--as-of", "4/20/2008", "--clean", "99.875", "--digits", "6"}),
       "call 2008-06-15 100.000000 4.519224"},
      // The bond of the issue that found a call date given as --maturity priced on invented coupon
      // dates (4.687924): with --call, the bond's own, as --last-coupon 2027-08-01 prices it.
      {"a call off the coupon dates keeps them",
       {"--method", "market", "--par", "100", "--coupon", "6", "--frequency", "2", "--maturity", "2030-08-01",
        "--call", "2027-10-15@101", "--as-of", "2026-12-19", "--clean", "102"},
       "call 2027-10-15 101.00 4.702743"},
  };
  for (const Row& row : rows) {
    const Outcome run = Run(row.args);
    EXPECT_EQ(run.status, 0) << row.name << "\n" << run.err;
    // The line that begins with the same word.
    const std::string word = row.line.substr(0, row.line.find(' ') + 1);
    std::istringstream lines(run.out);
    std::string line;
    // The loop has no body: it stops at the first line with the right opening word. The word
    // includes its trailing space, so a longer word with the same beginning does not match. If no
    // line matches, whatever is left in the variable differs from the expected line and the
    // comparison fails.
    while (std::getline(lines, line) && line.rfind(word, 0) != 0) {
    }
    EXPECT_EQ(line, row.line) << row.name << ":\n" << run.out;
  }
}

// The payments of the worked bond by the market's method, as CSV: their present values add up to its
// dirty price, 1049.51.
TEST_F(ProgramTest, WritesTheScheduleOfPayments) {
  const Outcome run = Run(With(WorkedBond, {"--method", "market", "--market", "4.68", "--schedule"}));
  EXPECT_EQ(run.status, 0) << run.err;
  // Finding the second line end cuts out the header and the first payment. That payment is 31 days
  // away in a period of 184, so 31 / 184 = 0.168478 periods, and its discount factor is
  // 1.0234^-0.168478 = 0.996111.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
            "date,days,periods,amount,discount,present_value\n2025-02-01,31,0.168478,26.25,0.996111,26.15\n");
  double sum = 0;
  int payments = 0;
  // Starts after the header, whose last column is a name that std::stod would reject with an
  // exception.
  std::istringstream lines(run.out.substr(run.out.find('\n') + 1));
  for (std::string line; std::getline(lines, line); ++payments)
    sum += std::stod(line.substr(line.rfind(',') + 1));
  // Two payments in each year from 2025 to 2030.
  EXPECT_EQ(payments, 12);
  EXPECT_NEAR(sum, 1049.51, 0.006);
  // The last payment joins the final coupon and the par, 26.25 + 1000, and lies eleven whole
  // periods after the first.
  EXPECT_NE(run.out.find("\n2030-08-01,2038,11.168478,1026.25,"), std::string::npos) << run.out;
}

// The same examples as CSV rows, each bond's odd dates in its own columns, and a row whose
// dates describe no bond kept with its error.
TEST_F(ProgramTest, PricesOddPeriodsFromAFile) {
  const Outcome run = Run({"--csv", "-", "--method", "market", "--digits", "6"},
                          "as_of,maturity,issue,first_coupon,last_coupon,coupon,market,basis,par,frequency\n"
                          "11/11/2008,3/1/2021,10/15/2008,3/1/2009,,7.85,6.25,1,100,2\n"
                          "2/7/2008,6/15/2008,,,10/15/2007,3.75,4.05,0,100,2\n"
                          "2/7/2008,6/15/2008,,,6/15/2008,3.75,4.05,0,100,2\n");
  // One bad row sets the status to 1 although the other two are priced and all three are
  // delivered.
  EXPECT_EQ(run.status, 1);
  // Input columns come back unchanged with the results appended, and the bad row keeps its three
  // price columns empty. The dirty price is rounded on its own: the printed 113.597717 and
  // 0.585497 add up to 114.183214, one less in the last place than the 114.183215 expected.
  EXPECT_EQ(
      run.out,
      "as_of,maturity,issue,first_coupon,last_coupon,coupon,market,basis,par,frequency,clean,accrued,dirty,"
      "error,error_code\n"
      "11/11/2008,3/1/2021,10/15/2008,3/1/2009,,7.85,6.25,1,100,2,113.597717,0.585497,114.183215,,\n"
      "2/7/2008,6/15/2008,,,10/15/2007,3.75,4.05,0,100,2,99.878286,1.166667,101.044953,,\n"
      "2/7/2008,6/15/2008,,,6/15/2008,3.75,4.05,0,100,2,,,,last_coupon: the last coupon date 6/15/2008 is "
      "not before the maturity date 6/15/2008,last_coupon.not_before_maturity\n");
  EXPECT_EQ(
      run.err,
      "line 4: last_coupon: the last coupon date 6/15/2008 is not before the maturity date 6/15/2008\n");
}

// Each refusal names the option at fault and why, and exits with 2 as any bad option value does.
TEST_F(ProgramTest, RefusesOddPeriodsAndRedemptionsThatDescribeNoBond) {
  // The method must stay the first pair in this list, because the loop below removes the first two
  // arguments when a row brings a method of its own.
  const std::vector<std::string> bond{"--method",   "market",      "--par",    "100",     "--coupon",
                                      "5",          "--frequency", "2",        "--as-of", "11/11/2008",
                                      "--maturity", "3/1/2021",    "--market", "6"};
  struct Row {
    std::vector<std::string> args;
    std::string error;
  };
  // Several rows sit right on a limit: an issue on the first coupon date, a last coupon on the
  // maturity date, an issue one day after the valuation date. They show that equal dates are
  // refused too. In the row with 2/15/2009, half-years counted back from 3/1/2021 fall on the
  // first of March and September, so a date in mid-February cannot be a coupon date.
  const std::vector<Row> rows{
      {With(bond, {"--issue", "3/1/2009", "--first-coupon", "3/1/2009"}),
       "--issue: the issue date 3/1/2009 is not before the first coupon date 3/1/2009"},
      {With(bond, {"--issue", "10/15/2008", "--first-coupon", "9/1/2021"}),
       "--first-coupon: the first coupon date 9/1/2021 is not before the maturity date 3/1/2021"},
      {With(bond, {"--last-coupon", "3/1/2021"}),
       "--last-coupon: the last coupon date 3/1/2021 is not before the maturity date 3/1/2021"},
      {With(bond, {"--issue", "11/12/2008", "--first-coupon", "3/1/2009"}),
       "--issue: the valuation date 11/11/2008 is before the issue date 11/12/2008"},
      {With(bond, {"--issue", "10/15/2008"}), "--issue: an issue date needs a first coupon date"},
      {With(bond, {"--first-coupon", "3/1/2009"}), "--first-coupon: a first coupon date needs an issue date"},
      {With(bond, {"--issue", "10/15/2008", "--first-coupon", "2/15/2009"}),
       "--first-coupon: the first coupon date 2/15/2009 is not a whole number of coupon periods before the "
       "maturity date 3/1/2021"},
      {With(bond, {"--issue", "10/15/2008", "--first-coupon", "3/1/2015", "--last-coupon", "3/1/2014"}),
       "--first-coupon: the first coupon date 3/1/2015 is after the last coupon date 3/1/2014"},
      {With(bond, {"--issue", "10/15/08x", "--first-coupon", "3/1/2009"}),
       "--issue: '10/15/08x' is not a valid date"},
      {With(bond, {"--method", "estimate", "--issue", "10/15/2008", "--first-coupon", "3/1/2009"}),
       "--issue: the issue date 10/15/2008 sets an odd coupon period, which only the market's method prices"},
      {With(bond, {"--method", "estimate", "--last-coupon", "9/1/2020"}),
       "--last-coupon: the last coupon date 9/1/2020 sets an odd coupon period, which only the market's "
       "method "
       "prices"},
      {With(bond, {"--method", "estimate", "--redemption", "104"}),
       "--redemption: a redemption of 104 is not par: the estimate repays 100"},
      {With(bond, {"--redemption", "0"}),
       "--redemption: a redemption of 0 repays nothing: it must be above 0"},
      {With(bond, {"--redemption", "-5"}), "--redemption: a redemption of -5 repays nothing"},
      {{"--csv", "-", "--redemption", "104"}, "--redemption cannot be given with --csv"},
  };
  for (const Row& row : rows) {
    // A repeated option is refused on its own, so the rows that change the method drop the first.
    std::vector<std::string> args = row.args;
    const auto methods = std::count(args.begin(), args.end(), "--method");
    // For a row that adds the estimate, this leaves its own --method at the end of the list.
    // Without it, the refusal would be about the repeated option and not the one the row tests.
    if (methods > 1) args.erase(args.begin(), args.begin() + 2);
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 2) << row.error << "\n" << run.err;
    EXPECT_EQ(run.out, "");
    // A prefix test, so a row may give just the beginning of a longer message, as the one for a
    // redemption of -5 does.
    EXPECT_EQ(run.err.rfind("parvion-price: " + row.error, 0), 0U) << run.err;
  }
}

// Without --as-of the bond is valued today: maturing today, it is worth par and a whole coupon.
TEST_F(ProgramTest, ValuesAsOfTodayByDefault) {
  // Uses local time, as the program must, since both run with the same TZ. The date takes ten
  // characters and a terminator, which fits the buffer.
  const auto today = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text);
  };
  const std::string before = today();
  const Outcome run = Run(
      {"--par", "1000", "--coupon", "5.25", "--frequency", "2", "--maturity", before, "--market", "4.68"});
  // If midnight passed during the run, the program may have valued the bond on a later day than
  // its maturity. The check has to come after the run and before the expectations, so that such a
  // run is skipped and not failed.
  if (today() != before) GTEST_SKIP() << "the date changed while the program ran";
  EXPECT_EQ(run.status, 0) << run.err;
  // The accrued interest is one full half-yearly coupon, 1000 * 5.25% / 2 = 26.25.
  EXPECT_EQ(run.out, "clean 1000.00\naccrued 26.25\ndirty 1026.25\n");
}

// Without --as-of the valuation date is today where TZ says the program is: 25 hours apart,
// Kiritimati's today is always a later day than Pago Pago's.
TEST_F(ProgramTest, ValuesAsOfTodayInTheLocalTimeZone) {
  // A bond that has matured is refused with a message that states the valuation date, which is how
  // the test learns which day the program took as today.
  const std::vector<std::string> maturedLongAgo{"--par", "1000",       "--coupon", "5",        "--frequency",
                                                "2",     "--maturity", "1/1/2000", "--market", "5"};
  const auto valuationDate = [&](const char* zone) {
    const Outcome run = Run(maturedLongAgo, "", "", zone);
    EXPECT_EQ(run.status, 2) << run.err;
    // 15 is the length of the searched phrase with its trailing space, so the text starts at the
    // date itself.
    const std::string date = run.err.substr(run.err.find("valuation date ") + 15);
    return date.substr(0, date.find('\n'));
  };
  // With zones 25 hours apart, the eastern date stays ahead even if up to an hour passes between
  // the two runs.
  const std::string east = valuationDate("Pacific/Kiritimati");
  const std::string west = valuationDate("Pacific/Pago_Pago");
  EXPECT_NE(east, west);
  // The dates are turned into day counts because their text does not sort by time: "1/1/2026"
  // comes before "12/31/2025" as a string, though it is the later day.
  const auto serial = [](const std::string& date) {
    unsigned month = 0;
    unsigned day = 0;
    int year = 0;
    EXPECT_EQ(std::sscanf(date.c_str(), "%u/%u/%d", &month, &day, &year), 3) << date;
    return std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)));
  };
  EXPECT_GT(serial(east), serial(west)) << east << " in Kiritimati, " << west << " in Pago Pago";
}

TEST_F(ProgramTest, UsageErrorsExitWithTwo) {
  // In order: no arguments at all, an unknown option, a number with a stray character after it,
  // and a bond with nothing to price it by.
  for (const auto& args : {std::vector<std::string>{}, With(WorkedBond, {"--market", "4.68", "--bogus"}),
                           With(WorkedBond, {"--market", "4.68x"}), With(WorkedBond, {})}) {
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("parvion-price: ", 0), 0U) << run.err;
    // Whatever the mistake, the message must also tell the user where help can be found.
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
}

TEST_F(ProgramTest, HelpAndVersion) {
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: parvion-price"), std::string::npos) << help.out;
  // Help that was asked for goes to standard output, unlike the pointer to it in a usage error.
  EXPECT_EQ(help.err, "");
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "parvion-price 1.0\n");
}

TEST_F(ProgramTest, PricesAFileFromStandardInputKeepingBadRows) {
  // The input ends its lines with a carriage return and line feed, and the expected output does so
  // throughout, the header included. The last row has no coupon and a frequency of 0, which is
  // accepted and accrues nothing.
  const Outcome run = Run({"--csv", "-", "--as-of", "2025-01-01"},
                          "par,coupon,frequency,maturity,market\r\n1000,5.25,2,8/1/30,4.68\r\n"
                          "1e3,5.25,2,8/1/30,4.68%\r\n1000,0,0,8/1/30,4.68\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\r\n"
            "1000,5.25,2,8/1/30,4.68,1027.36,22.06,1049.42,,\r\n"
            "1e3,5.25,2,8/1/30,4.68%,,,,market: '4.68%' is not a number,market.not_a_number\r\n"
            "1000,0,0,8/1/30,4.68,775.35,0.00,775.35,,\r\n");
  EXPECT_EQ(run.err, "line 3: market: '4.68%' is not a number\n");
}

TEST_F(ProgramTest, PricesAFileByItsName) {
  // The columns are in another order than in the other tests, so they must be found by name. The
  // last row has no line end and is still priced with status 0.
  std::ofstream(folder_ / "bonds.csv") << "maturity,market,par,coupon,frequency\n8/1/30,4.68,1000,5.25,2";
  const Outcome run = Run({"--csv", (folder_ / "bonds.csv").string(), "--as-of", "1/1/25", "--digits", "0"});
  EXPECT_EQ(run.status, 0) << run.err;
  // With no decimals asked for, the prices are whole numbers without a decimal point.
  EXPECT_EQ(run.out,
            "maturity,market,par,coupon,frequency,clean,accrued,dirty,error,error_code\n8/1/"
            "30,4.68,1000,5.25,2,1027,22,1049,,\n");
}

// With --as-of a two-digit year and a missing one follow the valuation date's year, so a file is
// priced to the same bytes in every time zone: 1/1/2090 puts 8/1/30 in 2130 and 8/1 in 2090, which
// the clock's year would put in 2030 and this year.
TEST_F(ProgramTest, ReadsYearsAroundTheValuationDateInEveryTimeZone) {
  const std::string bonds =
      "id,par,coupon,frequency,maturity,market\nA,1000,5,2,8/1/30,4.5\nB,1000,5,2,8/1,4.5\n";
  const std::vector<std::string> args{"--csv",    "-",      "--as-of",       "2090-01-01",
                                      "--method", "market", "--coupon-dates"};
  // Two runs that differ in nothing but the time zone, whose dates are never the same day, so a
  // result that leaned on the clock's date could show up as a difference.
  const Outcome east = Run(args, bonds, "", "Pacific/Kiritimati");
  const Outcome west = Run(args, bonds, "", "Pacific/Pago_Pago");
  EXPECT_EQ(east.status, 0) << east.err;
  EXPECT_EQ(east.out, west.out);
  // The 82 coupons left prove the year: from February 2090 to August 2130 there are 40 years of
  // two coupons and two more. Bond B, due in August 2090, has just the two.
  EXPECT_NE(east.out.find("\nA,1000,5,2,8/1/30,4.5,1092.82,20.79,1113.60,2089-08-01,2090-02-01,82,"),
            std::string::npos)
      << east.out;
  EXPECT_NE(east.out.find("\nB,1000,5,2,8/1,4.5,1002.81,20.79,1023.60,2089-08-01,2090-02-01,2,"),
            std::string::npos)
      << east.out;
}

// Rows priced in pieces, or from a pipe, need one valuation date, unless each row has its own; a
// file named alone is valued as of today.
TEST_F(ProgramTest, NeedsAValuationDateForRowsInPieces) {
  const std::string header = "id,par,coupon,frequency,maturity,market\n";
  const std::string row = "A,1000,5,2,8/1/30,4.5\n";
  std::ofstream(folder_ / "bonds.csv") << header << row;
  const std::string file = (folder_ / "bonds.csv").string();
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
  };
  // The first three cases lack a date and must be refused; the others get one from a column, from
  // today for a whole file, or from the option. In the last case the input still starts with its
  // header line although --no-header is given.
  const Case cases[] = {
      {{"--csv", "-"}, header + row, 2},
      {{"--csv", file, "--no-header"}, "", 2},
      {{"--csv", "-", "--columns", "id,par,coupon,frequency,maturity,market"}, row, 2},
      {{"--csv", "-"}, "as_of,par,coupon,frequency,maturity,market\n1/1/25,1000,5,2,8/1/30,4.5\n", 0},
      {{"--csv", file}, "", 0},
      {{"--csv", "-", "--no-header", "--as-of", "1/1/25"}, header + row, 0},
  };
  for (const Case& c : cases) {
    const Outcome run = Run(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << c.args[1] << " " << c.args.size() << run.err;
    // Compares two truth values, so the message must appear in the refused cases and must be
    // absent from the others.
    EXPECT_EQ(run.err.find("--as-of is needed") != std::string::npos, c.status == 2) << run.err;
    if (c.status == 2) {
      EXPECT_EQ(run.out, "");
    }
  }
}

// A file cut short (its last line without its line end) is priced with a warning; --strict makes
// it an error that leaves the output incomplete (exit 3), and --output then leaves the old file.
TEST_F(ProgramTest, StrictReadingRefusesAFileCutShort) {
  // The first row is complete and the second stops without a line end, though its fields are all
  // there; nothing but the missing line end hints at a cut.
  std::ofstream(folder_ / "bonds.csv") << "id,par,coupon,frequency,maturity,market\nA,1000,5,2,8/1/30,4.5\n"
                                          "B,1000,5,2,8/1/30,4.5";
  const std::string file = (folder_ / "bonds.csv").string();
  const std::string cut = "line 3, the last, has no line end: the input may have been cut short\n";
  const Outcome lenient = Run({"--csv", file, "--as-of", "1/1/25"});
  EXPECT_EQ(lenient.status, 0);
  EXPECT_NE(lenient.out.find("\nB,"), std::string::npos) << lenient.out;
  EXPECT_EQ(lenient.err, "parvion-price: '" + file + "': " + cut);
  const Outcome strict = Run({"--csv", file, "--as-of", "1/1/25", "--strict"});
  EXPECT_EQ(strict.status, 3);
  // The doubtful row must be missing from the output. Whether row A was already written is left
  // open here.
  EXPECT_EQ(strict.out.find("\nB,"), std::string::npos) << strict.out;
  EXPECT_EQ(strict.err, "parvion-price: cannot read '" + file + "': " + cut);
  // Stands for the result of an earlier run, so the check below can tell an untouched file from
  // one that was emptied or partly rewritten.
  std::ofstream(folder_ / "priced.csv") << "an earlier run's\n";
  const Outcome kept =
      Run({"--csv", file, "--as-of", "1/1/25", "--strict", "--output", (folder_ / "priced.csv").string()});
  EXPECT_EQ(kept.status, 3);
  EXPECT_EQ(Contents(folder_ / "priced.csv"), "an earlier run's\n");
  // Counts the folder's entries, so a partly written file left behind under another name would
  // make six and fail the test.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 5)
      << "bonds.csv, priced.csv, and the in, out and err files alone";
}

// --output: the rows in the file, rows with errors among them, and nothing on standard output; a
// folder that is not there is an incomplete output.
TEST_F(ProgramTest, WritesTheOutputFileOnceComplete) {
  std::ofstream(folder_ / "bonds.csv") << "id,par,coupon,frequency,maturity,market\nA,1000,5,2,8/1/30,x\n";
  const std::string priced = (folder_ / "priced.csv").string();
  // The exit status is 1 for the row's error, yet the file must still be written: bad rows do not
  // make an output incomplete.
  const Outcome run =
      Run({"--csv", (folder_ / "bonds.csv").string(), "--as-of", "1/1/25", "--output", priced});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Contents(priced),
            "id,par,coupon,frequency,maturity,market,clean,accrued,dirty,error,error_code\n"
            "A,1000,5,2,8/1/30,x,,,,market: 'x' is not a number,market.not_a_number\n");
  // The finished file must not be writable by other users, however the program creates it.
  EXPECT_EQ(fs::status(priced).permissions() & fs::perms::others_write, fs::perms::none);
  const std::string nowhere = (folder_ / "missing" / "priced.csv").string();
  const Outcome missing =
      Run({"--csv", (folder_ / "bonds.csv").string(), "--as-of", "1/1/25", "--output", nowhere});
  EXPECT_EQ(missing.status, 3);
  // The reason after the colon comes from the system, so the test fixes the text just up to there.
  EXPECT_EQ(missing.err.rfind("parvion-price: cannot write '" + nowhere + "': ", 0), 0u) << missing.err;
}

TEST_F(ProgramTest, SaysWhenTheFileCannotBeRead) {
  const std::string missing = (folder_ / "missing.csv").string();
  const Outcome run = Run({"--csv", missing});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "parvion-price: cannot read '" + missing + "': No such file or directory\n");
  // Opening a folder for reading can succeed and fail only at the first read, so this case has its
  // own message and does not rely on the one for a missing file.
  const Outcome folder = Run({"--csv", folder_.Path().string()});
  EXPECT_EQ(folder.status, 3);
  EXPECT_EQ(folder.err, "parvion-price: cannot read '" + folder_.Path().string() + "': it is a folder\n");
}

// A full disk: the results were not delivered, and the exit status says so, apart from the 1 of
// rows delivered with their errors, also where rows may carry errors.
TEST_F(ProgramTest, SaysWhenTheOutputCannotBeWritten) {
  // Every write to /dev/full fails with "no space left", which gives a full disk without filling
  // one. Small outputs may sit in a buffer until the end, so the program must notice a failure of
  // the last flush too.
  const Outcome one = Run(With(WorkedBond, {"--market", "4.68"}), "", "/dev/full");
  EXPECT_EQ(one.status, 3);
  EXPECT_EQ(one.err, "parvion-price: cannot write the output\n");
  // Accepting row errors must not hide the failed write: the row's message still comes first, then
  // the one about the output, and the status is 3.
  const Outcome file = Run({"--csv", "-", "--as-of", "1/1/25", "--row-errors", "ok"},
                           "par,coupon,frequency,maturity,market\n1000,5.25,2,8/1/30,x\n", "/dev/full");
  EXPECT_EQ(file.status, 3);
  EXPECT_EQ(file.err, "line 2: market: 'x' is not a number\nparvion-price: cannot write the output\n");
}

// Help and version are output too: a full disk is reported, not passed over.
TEST_F(ProgramTest, SaysWhenHelpOrVersionCannotBeWritten) {
  for (const char* option : {"--help", "--version"}) {
    const Outcome run = Run({option}, "", "/dev/full");
    EXPECT_EQ(run.status, 3) << option;
    EXPECT_EQ(run.err, "parvion-price: cannot write the output\n") << option;
  }
}

// Rows written into a pipe one at a time are each answered before the next is sent, as a
// program that feeds parvion-price and reads its answers needs.
TEST_F(ProgramTest, AnswersEachRowFromAPipeAsItArrives) {
  int input[2];
  int output[2];
  // Close-on-exec keeps the test's own pipe ends out of the program. If the program inherited the
  // writing end of its own input, it would not see the end of that input when the test closes its
  // copy.
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicated descriptors do not carry close-on-exec, so standard input and output stay open
  // in the program. Standard error is not redirected and goes wherever the test's own goes.
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  std::vector<std::string> args{PARVION_PRICE, "--csv", "-", "--as-of", "1/1/25"};
  // The extra element stays null and ends the argument list, as posix_spawn requires.
  std::vector<char*> argv(args.size() + 1, nullptr);
  std::transform(args.begin(), args.end(), argv.begin(), [](std::string& arg) { return arg.data(); });
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, PARVION_PRICE, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  // While the test held this writing end, reading could not report the end of the output, even
  // after the program had exited.
  close(output[1]);

  // Collects everything read so far, because an answer may arrive in pieces or together with the
  // header, and one read need not match one line.
  std::string received;
  // Reads until `line` has arrived, for at most 30 seconds.
  const auto awaitLine = [&](const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received.find(line) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{output[0], POLLIN, 0};
      // The short timeout brings the loop back to its deadline check when nothing arrives, so a
      // silent program fails the test and does not hang it.
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(output[0], buffer, sizeof buffer);
      // Zero means the program closed its output and a negative value is an error; in both cases
      // nothing more will come.
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    return received.find(line) != std::string::npos;
  };
  const auto send = [&](const std::string& text) {
    // The texts are far smaller than a pipe's capacity, so one write is expected to take all of
    // the text.
    ASSERT_EQ(write(input[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  send("id,par,coupon,frequency,maturity,market\nA,1000,5.25,2,8/1/30,4.68\n");
  // The input is still open at this point. A program that held its answers back until the end of
  // input or until a buffer was full would run into the time limit here.
  EXPECT_TRUE(awaitLine("A,1000,5.25,2,8/1/30,4.68,1027.36,22.06,1049.42,,\n")) << received;
  send("B,1000,0,0,8/1/30,4.68\r\n");
  // The row was sent with a carriage return and line feed but is answered with a plain line feed,
  // as the header was sent.
  EXPECT_TRUE(awaitLine("B,1000,0,0,8/1/30,4.68,775.35,0.00,775.35,,\n")) << received;
  // Closing the input is what tells the program to finish. It has to come before the wait, or each
  // side would wait for the other.
  close(input[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(output[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
