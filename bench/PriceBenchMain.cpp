// SPDX-License-Identifier: MIT
// The batch benchmark's helper: writes the CSV files parvion-price reads, and runs the peer's
// loop over the same bonds.
//   parvion_price_bench price N       CSV of N bonds with a market column
//   parvion_price_bench solve N       CSV of N bonds with the clean price at that rate
//   parvion_price_bench market-solve N  the same, the clean price by the market's method (actual/actual)
//   parvion_price_bench odd-price N   CSV of N bonds with a market column, each with an odd first or
//                                     last coupon period
//   parvion_price_bench bills N       CSV of N Treasury bills with a discount column: the generated
//                                     bonds' pars and rates, due in a year or less
//   parvion_price_bench calls N       CSV of N bonds with a market column, each with three calls
//   parvion_price_bench quantlib N    rows per second of QuantLib building and pricing them
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "DateText.h"
#include "DaySerial.h"
#include "GeneratedBonds.h"
#include "MarketPricing.h"
#include "QuantLibPeer.h"
#include "Valuation.h"

namespace {

using parvion::BondGenerator;
using parvion::GeneratedBond;

std::string Thousandths(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%03d", value / 1000, value % 1000);
  return text;
}

std::string DateText(const std::chrono::year_month_day& date) {
  return std::to_string(static_cast<unsigned>(date.month())) + "/" +
         std::to_string(static_cast<unsigned>(date.day())) + "/" +
         std::to_string(static_cast<int>(date.year()));
}

// Writes the rows gathered once they pass a mebibyte.
void WriteWhenFull(std::string& out) {
  if (out.size() > (1 << 20)) {
    std::cout << out;
    out.clear();
  }
}

enum class Column { Market, EstimatedClean, MarketClean };

// The clean price of the generated bond at its rate, by the estimate or by the market's method.
long double CleanPrice(const GeneratedBond& bond, Column column) {
  const double maturity = parvion::Serial(bond.Maturity);
  const double valued = parvion::Serial(parvion::GeneratedValuationDate);
  if (column == Column::MarketClean) {
    const parvion::MarketBond market{.Terms = {.ParValue = static_cast<long double>(bond.Par),
                                               .CouponRate = bond.CouponThousandths / 1000.0L,
                                               .Frequency = bond.Frequency,
                                               .MaturityDate = maturity},
                                     .Basis = parvion::DayBasis::ActualActual,
                                     .ValuationDate = valued};
    return parvion::MarketPrice(market, bond.MarketThousandths / 1000.0L).Value.value().CleanPrice;
  }
  const parvion::BondInputs inputs{static_cast<long double>(bond.Par),
                                   bond.CouponThousandths / 1000.0L,
                                   bond.Frequency,
                                   maturity,
                                   bond.MarketThousandths / 1000.0L,
                                   valued};
  return parvion::Value(inputs).CleanPrice;
}

void WriteCsv(long rows, Column column) {
  const bool solve = column != Column::Market;
  std::string out =
      solve ? "par,coupon,frequency,maturity,clean\n" : "par,coupon,frequency,maturity,market\n";
  BondGenerator generator;
  for (long i = 0; i < rows; ++i) {
    const GeneratedBond bond = generator.Next();
    out += std::to_string(bond.Par) + "," + Thousandths(bond.CouponThousandths) + "," +
           std::to_string(bond.Frequency) + "," + DateText(bond.Maturity) + ",";
    if (solve) {
      char price[64];
      std::snprintf(price, sizeof price, "%.10Lf", CleanPrice(bond, column));
      out += price;
    } else {
      out += Thousandths(bond.MarketThousandths);
    }
    out += '\n';
    WriteWhenFull(out);
  }
  std::cout << out;
}

// The coupon date `periods` periods of `monthsApart` months before maturity: on the maturity's
// day, or the month's last where it has fewer days, and on last days from a last day.
std::chrono::year_month_day CouponBefore(const std::chrono::year_month_day& maturity, int periods,
                                         int monthsApart) {
  using namespace std::chrono;
  const year_month month = year_month{maturity.year(), maturity.month()} - months{periods * monthsApart};
  const day last = year_month_day_last{month.year(), month_day_last{month.month()}}.day();
  const bool monthEnd =
      maturity.day() == year_month_day_last{maturity.year(), month_day_last{maturity.month()}}.day();
  return year_month_day{month.year(), month.month(),
                        monthEnd || maturity.day() > last ? last : maturity.day()};
}

// The generated bonds, every other one issued between coupon dates with an odd first period up
// to one and a half periods long, the others with an odd last period of up to one and a half
// periods after their generated maturity.
void WriteOddCsv(long rows) {
  using std::chrono::days;
  using std::chrono::sys_days;
  using std::chrono::year_month_day;
  std::string out = "par,coupon,frequency,maturity,market,issue,first_coupon,last_coupon\n";
  BondGenerator generator;
  std::mt19937 random(20250102);
  for (long i = 0; i < rows; ++i) {
    const GeneratedBond bond = generator.Next();
    const int monthsApart = bond.Frequency == 0 ? 6 : 12 / bond.Frequency;
    const int periodDays = 30 * monthsApart;
    const days odd{1 + static_cast<int>(random() % static_cast<unsigned>(periodDays * 3 / 2))};
    std::string maturity = DateText(bond.Maturity);
    std::string issue;
    std::string firstCoupon;
    std::string lastCoupon;
    if (i % 2 == 0) {
      int periods = 0;
      while (sys_days{CouponBefore(bond.Maturity, periods + 1, monthsApart)} >
             sys_days{parvion::GeneratedValuationDate})
        ++periods;
      const year_month_day first = CouponBefore(bond.Maturity, periods, monthsApart);
      const sys_days issued = std::min(sys_days{first} - odd, sys_days{parvion::GeneratedValuationDate});
      issue = DateText(year_month_day{issued});
      firstCoupon = DateText(first);
    } else {
      lastCoupon = maturity;
      maturity = DateText(year_month_day{sys_days{bond.Maturity} + odd});
    }
    out += std::to_string(bond.Par) + "," + Thousandths(bond.CouponThousandths) + "," +
           std::to_string(bond.Frequency) + "," + maturity + "," + Thousandths(bond.MarketThousandths) + "," +
           issue + "," + firstCoupon + "," + lastCoupon + "\n";
    WriteWhenFull(out);
  }
  std::cout << out;
}

// The generated bonds' pars and rates as discount paper due 1 to 364 days after the valuation date.
void WriteBillCsv(long rows) {
  using std::chrono::days;
  using std::chrono::sys_days;
  std::string out = "par,maturity,discount\n";
  BondGenerator generator;
  std::mt19937 random(20250103);
  for (long i = 0; i < rows; ++i) {
    const GeneratedBond bond = generator.Next();
    const days ahead{1 + static_cast<int>(random() % 364)};
    out += std::to_string(bond.Par) + ",";
    parvion::AppendIsoDate(
        out, parvion::Serial(std::chrono::year_month_day{sys_days{parvion::GeneratedValuationDate} + ahead}));
    out += "," + Thousandths(bond.MarketThousandths) + "\n";
    WriteWhenFull(out);
  }
  std::cout << out;
}

// The generated bonds, each with a schedule of three calls as callable bonds have them: on coupon
// dates a year apart (closer for a bond of fewer coupons left), the first one to four years from the
// valuation date, at 102, 101 and 100; a bond with fewer than four coupon dates left is callable
// between them, a quarter, a half and three quarters of the way to maturity. The dates are written
// as the maturity is.
void WriteCallCsv(long rows) {
  using std::chrono::days;
  using std::chrono::sys_days;
  std::string out = "par,coupon,frequency,maturity,market,calls\n";
  BondGenerator generator;
  std::mt19937 random(20250104);
  for (long i = 0; i < rows; ++i) {
    const GeneratedBond bond = generator.Next();
    const int monthsApart = bond.Frequency == 0 ? 6 : 12 / bond.Frequency;
    int periods = 0;  // the coupon dates left before maturity
    while (sys_days{CouponBefore(bond.Maturity, periods + 1, monthsApart)} >
           sys_days{parvion::GeneratedValuationDate})
      ++periods;
    std::chrono::year_month_day dates[3];
    if (periods >= 4) {
      const int apart = std::min(12 / monthsApart, (periods - 1) / 3);
      const int first = std::max(1 + 2 * apart, periods - apart * static_cast<int>(1 + random() % 4));
      for (int call = 0; call < 3; ++call)
        dates[call] = CouponBefore(bond.Maturity, first - call * apart, monthsApart);
    } else {
      const sys_days valued{parvion::GeneratedValuationDate};
      const auto span = (sys_days{bond.Maturity} - valued).count();
      for (int call = 0; call < 3; ++call)
        dates[call] = std::chrono::year_month_day{valued + days{span * (call + 1) / 4}};
    }
    std::string calls;
    for (int call = 0; call < 3; ++call) {
      if (call > 0) calls += ';';
      calls += DateText(dates[call]) + "@10" + std::to_string(2 - call);
    }
    out += std::to_string(bond.Par) + "," + Thousandths(bond.CouponThousandths) + "," +
           std::to_string(bond.Frequency) + "," + DateText(bond.Maturity) + "," +
           Thousandths(bond.MarketThousandths) + "," + calls + "\n";
    WriteWhenFull(out);
  }
  std::cout << out;
}

void TimeQuantLib(long rows) {
  BondGenerator generator;
  std::vector<GeneratedBond> bonds;
  for (long i = 0; i < rows; ++i) bonds.push_back(generator.Next());
  double checksum = 0;
  // Processor time, as parvion-price's own figure is taken: other work on the machine stays out.
  const std::clock_t start = std::clock();
  for (const GeneratedBond& bond : bonds) {
    const parvion::PeerPrices prices =
        parvion::PriceWithQuantLib(bond.Par, bond.CouponThousandths / 1000.0, bond.Frequency, bond.Maturity,
                                   bond.MarketThousandths / 1000.0, parvion::GeneratedValuationDate);
    checksum += prices.Clean + prices.Accrued;
  }
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  // Printed so that the loop cannot be optimised away.
  std::cerr << "checksum " << checksum << "\n";
  std::cout << static_cast<long>(static_cast<double>(rows) / seconds) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: parvion_price_bench price|solve|market-solve|odd-price|bills|calls|quantlib ROWS\n";
    return 2;
  }
  const std::string_view mode = argv[1];
  const long rows = std::strtol(argv[2], nullptr, 10);
  if (mode == "price" || mode == "solve" || mode == "market-solve") {
    WriteCsv(rows, mode == "price"   ? Column::Market
                   : mode == "solve" ? Column::EstimatedClean
                                     : Column::MarketClean);
  } else if (mode == "odd-price") {
    WriteOddCsv(rows);
  } else if (mode == "bills") {
    WriteBillCsv(rows);
  } else if (mode == "calls") {
    WriteCallCsv(rows);
  } else if (mode == "quantlib") {
    TimeQuantLib(rows);
  } else {
    std::cerr << "unknown mode " << mode << "\n";
    return 2;
  }
  return 0;
}
