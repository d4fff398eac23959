// SPDX-License-Identifier: MIT
// Writes a CSV file of random bonds for parvion-price, the same file for the same arguments:
//   random_bonds ROWS SEED mixed|market market|clean|dirty
// mixed: every row names its method (estimate, market, or the run's); market: no method column,
// so the run's --method prices every row. Bonds of every frequency and basis, two- and four-digit
// and ISO dates, some valued on their own as_of date, odd first and last periods and redemptions
// on the market's rows, and about one row in thirty with a fault of one kind or another.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace std::chrono;

class RandomBonds {
 public:
  RandomBonds(unsigned long seed, bool mixed, std::string_view quote)
      : random_(seed), mixed_(mixed), quote_(quote) {}

  std::string Header() const {
    return std::string("id,par,coupon,frequency,maturity,") + std::string(quote_) + "," +
           (mixed_ ? "method," : "") + "basis,as_of,issue,first_coupon,last_coupon,redemption\n";
  }

  std::string Row(long index);

 private:
  int Pick(int count) { return static_cast<int>(random_() % static_cast<unsigned long>(count)); }
  std::string Decimal(long thousandths) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld.%03ld", thousandths < 0 ? "-" : "", std::labs(thousandths) / 1000,
                  std::labs(thousandths) % 1000);
    return text;
  }
  std::string Date(const year_month_day& date) {
    const int y = static_cast<int>(date.year());
    const auto m = static_cast<unsigned>(date.month());
    const auto d = static_cast<unsigned>(date.day());
    char text[32];
    switch (Pick(4)) {
      case 0:
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
        break;
      case 1:
        std::snprintf(text, sizeof text, "%u/%u/%02d", m, d, y % 100);
        break;
      default:
        std::snprintf(text, sizeof text, "%u/%u/%d", m, d, y);
        break;
    }
    return text;
  }
  // `periods` coupon periods before `anchor`, on its day or the month's last, as coupon dates fall.
  static year_month_day PeriodsBefore(const year_month_day& anchor, int periods, int monthsApart) {
    const year_month month = year_month{anchor.year(), anchor.month()} - months{periods * monthsApart};
    const day last = year_month_day_last{month.year(), month_day_last{month.month()}}.day();
    const bool monthEnd =
        anchor.day() == year_month_day_last{anchor.year(), month_day_last{anchor.month()}}.day();
    return year_month_day{month.year(), month.month(), monthEnd || anchor.day() > last ? last : anchor.day()};
  }

  std::mt19937_64 random_;
  bool mixed_;
  std::string_view quote_;
};

std::string RandomBonds::Row(long index) {
  constexpr std::array frequencies{0, 1, 2, 2, 2, 3, 4, 4, 6, 12, 12};
  constexpr std::array pars{"1000", "5000", "25000", "100000", "1234.56", "0", "1e6", "750"};
  const year_month_day runDate = 2025y / January / 1;
  std::array<std::string, 13> f;  // the columns, in the header's order without the method
  std::string method = mixed_ ? std::array{"estimate", "market", "market", "MARKET", ""}[Pick(5)] : "";
  const bool market = !mixed_ || method == "market" || method == "MARKET";
  f[0] = Pick(50) == 0 ? "\"B" + std::to_string(index) + ", callable\"" : "B" + std::to_string(index);
  f[1] = pars[Pick(static_cast<int>(pars.size()))];
  const int frequency = frequencies[Pick(static_cast<int>(frequencies.size()))];
  f[3] = std::to_string(frequency);
  f[2] = frequency == 0 && market ? "0" : Decimal(Pick(15001));
  year_month_day valued = runDate;
  if (Pick(5) == 0) {
    valued = year_month_day{sys_days{2020y / January / 1} + days{Pick(3650)}};
    f[7] = Date(valued);
  }
  const int monthsApart = frequency == 0 ? 6 : 12 / frequency;
  year_month_day maturity{sys_days{valued} + days{1 + Pick(30 * 365)}};
  if (Pick(6) == 0) maturity = year_month_day{year_month{maturity.year(), maturity.month()} / last};
  f[6] = std::to_string(Pick(5));
  if (Pick(3) == 0) f[6].clear();
  if (market && frequency != 0 && 12 % frequency == 0 && Pick(3) == 0) {
    // An odd first period: a first coupon on the schedule after the valuation date, issued up to a
    // period and a half before it; or an odd last period after the last regular coupon date.
    const int periodDays = 30 * monthsApart;
    if (Pick(2) == 0) {
      int periods = 0;
      while (sys_days{PeriodsBefore(maturity, periods + 1, monthsApart)} > sys_days{valued}) ++periods;
      // Mostly after the valuation date, sometimes before it; never at maturity.
      const int back = 1 + Pick(periods + 2);
      if (back <= periods + 1 && PeriodsBefore(maturity, back, monthsApart) != maturity) {
        const year_month_day first = PeriodsBefore(maturity, back, monthsApart);
        const sys_days issued =
            std::min(sys_days{first} - days{1 + Pick(periodDays * 3 / 2)}, sys_days{valued});
        f[9] = Date(first);
        f[8] = Date(year_month_day{issued});
      }
    } else {
      f[10] = Date(maturity);
      maturity = year_month_day{sys_days{maturity} + days{1 + Pick(periodDays * 3 / 2)}};
    }
  }
  f[4] = Date(maturity);
  if (market && Pick(6) == 0) f[11] = std::array{"100", "102.5", "98", "104", "101.25"}[Pick(5)];
  const long rate = 1 + Pick(12000);
  if (quote_ == "market") {
    f[5] = Decimal(rate);
  } else {
    // Near par, so that most prices have a rate and some have none.
    const long par = f[1] == "1234.56" ? 1235 : std::atol(f[1].c_str());
    f[5] = Decimal(par * (700 + Pick(600)));
  }
  if (Pick(30) == 0) {
    // One fault of a kind the program refuses, or a field count or quote that is wrong.
    switch (Pick(16)) {
      case 0:
        f[1] = "abc";
        break;
      case 1:
        f[1] = "-5";
        break;
      case 2:
        f[2] = "101";
        break;
      case 3:
        f[3] = "13";
        break;
      case 4:
        f[3] = "2.5";
        break;
      case 5:
        f[4] = "13/1/30";
        break;
      case 6:
        f[4] = Date(year_month_day{sys_days{valued} - days{1 + Pick(400)}});
        break;
      case 7:
        f[5] = "e5";
        break;
      case 8:
        f[6] = "7";
        break;
      case 9:
        method = "markets";
        break;
      case 10:
        f[11] = "0";
        break;
      case 11:
        f[3] = "5";
        break;
      case 12:
        f[4] = Date(valued);
        break;
      case 13:
        f[8] = Date(valued);
        f[9] = "2/30/2031";
        break;
      case 14:
        f[12] = "\"unclosed";
        break;
      default:
        f[12] = "extra";
        break;
    }
  }
  std::string row;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (i == 12 && f[i].empty()) break;
    if (i > 0) row += ',';
    if (i == 6 && mixed_) row += method + ",";
    row += f[i];
  }
  return row + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 5 ? argv[3] : "";
  const std::string_view quote = argc == 5 ? argv[4] : "";
  if ((mode != "mixed" && mode != "market") || (quote != "market" && quote != "clean" && quote != "dirty")) {
    std::cerr << "usage: random_bonds ROWS SEED mixed|market market|clean|dirty\n";
    return 2;
  }
  RandomBonds bonds(std::strtoul(argv[2], nullptr, 10), mode == "mixed", quote);
  const long rows = std::strtol(argv[1], nullptr, 10);
  std::string out = bonds.Header();
  for (long i = 1; i <= rows; ++i) {
    out += bonds.Row(i);
    if (out.size() > (1 << 20)) {
      std::cout << out;
      out.clear();
    }
  }
  std::cout << out;
  return std::cout ? 0 : 1;
}
