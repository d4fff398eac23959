// Prints the table of docs/accuracy.md: the calculator's prices beside QuantLib's market
// convention (actual/actual ISMA, the same yield as the market rate) for about twenty bonds.
// bench/accuracy runs it and puts its output into the document.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "DaySerial.h"
#include "QuantLibPeer.h"
#include "Valuation.h"

namespace {

using namespace std::chrono;

struct Bond {
  double Coupon;
  int Frequency;
  year_month_day Maturity;
  double Yield;
  year_month_day Settlement;
  const char* Note;
};

constexpr year_month_day Jan1st2025{year{2025}, January, day{1}};

// Valued on 1 January 2025 unless noted; "on" a coupon date when a whole number of periods
// separates the valuation date from maturity.
const Bond Bonds[] = {
    {5.25, 2, 2030y / August / 1, 4.68, Jan1st2025, "the worked bond; between coupon dates"},
    {5.25, 2, 2030y / July / 1, 4.68, Jan1st2025, "on a coupon date"},
    {1.0, 2, 2025y / July / 1, 3.0, Jan1st2025, "six months, on"},
    {5.0, 2, 2027y / January / 1, 12.0, Jan1st2025, "two years, on, high yield"},
    {7.0, 2, 2055y / January / 1, 6.5, Jan1st2025, "thirty years, on"},
    {7.0, 2, 2054y / November / 15, 6.5, Jan1st2025, "thirty years, between"},
    {4.0, 1, 2026y / January / 1, 3.5, Jan1st2025, "one year, on"},
    {4.0, 1, 2027y / March / 15, 3.5, Jan1st2025, "two years, between"},
    {8.0, 1, 2054y / June / 30, 7.0, Jan1st2025, "thirty years, between"},
    {6.0, 4, 2025y / February / 15, 5.0, Jan1st2025, "six weeks: no whole period"},
    {2.0, 4, 2035y / January / 1, 2.5, Jan1st2025, "ten years, on"},
    {2.0, 4, 2035y / November / 20, 2.5, Jan1st2025, "eleven years, between"},
    {3.0, 12, 2025y / February / 12, 4.0, Jan1st2025, "six weeks, between"},
    {3.0, 12, 2035y / January / 1, 4.0, Jan1st2025, "ten years, on"},
    {3.0, 12, 2034y / December / 1, 4.0, 2025y / January / 17, "ten years, between"},
    {10.0, 12, 2030y / March / 17, 9.0, Jan1st2025, "five years, between"},
    {0.0, 0, 2025y / June / 1, 4.0, Jan1st2025, "five months: no whole half-year"},
    {0.0, 0, 2030y / January / 1, 4.0, Jan1st2025, "five years, on a half-year"},
    {0.0, 0, 2040y / October / 1, 4.0, Jan1st2025, "between half-years"},
    {0.0, 0, 2055y / January / 1, 5.0, Jan1st2025, "thirty years, on"},
};

std::string Iso(year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

struct Largest {
  double Difference = 0;
  int Row = 0;
  void Take(double difference, int row) {
    if (std::fabs(difference) > std::fabs(Difference)) {
      Difference = difference;
      Row = row;
    }
  }
};

}  // namespace

int main() {
  constexpr double par = 1000;
  std::printf(
      "| # | Coupon | Freq. | Valued | Maturity | Yield | Clean: ours | QuantLib | Diff. | Accrued: ours | "
      "QuantLib | "
      "Diff. | Dirty: ours | QuantLib | Diff. |\n");
  std::printf("|---|---|---|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  Largest clean;
  Largest accrued;
  Largest dirty;
  int row = 0;
  for (const Bond& bond : Bonds) {
    ++row;
    const parvion::BondResults ours = parvion::Value(parvion::BondInputs{
        par, static_cast<long double>(bond.Coupon), bond.Frequency, parvion::Serial(bond.Maturity),
        static_cast<long double>(bond.Yield), parvion::Serial(bond.Settlement)});
    const parvion::PeerPrices peer = parvion::PriceWithQuantLib(par, bond.Coupon, bond.Frequency,
                                                                bond.Maturity, bond.Yield, bond.Settlement);
    const double ourClean = static_cast<double>(ours.CleanPrice);
    const double ourAccrued = static_cast<double>(ours.AccruedInterest);
    const double ourDirty = static_cast<double>(ours.DirtyPrice);
    clean.Take(ourClean - peer.Clean, row);
    accrued.Take(ourAccrued - peer.Accrued, row);
    dirty.Take(ourDirty - peer.Dirty, row);
    std::printf(
        "| %d | %.2f%% | %d | %s | %s (%s) | %.2f%% | %.2f | %.2f | %+.2f | %.2f | %.2f | %+.2f | %.2f | "
        "%.2f | %+.2f |\n",
        row, bond.Coupon, bond.Frequency, Iso(bond.Settlement).c_str(), Iso(bond.Maturity).c_str(), bond.Note,
        bond.Yield, ourClean, peer.Clean, ourClean - peer.Clean, ourAccrued, peer.Accrued,
        ourAccrued - peer.Accrued, ourDirty, peer.Dirty, ourDirty - peer.Dirty);
  }
  std::printf(
      "\nLargest differences per 1,000 of par (ours minus QuantLib's): clean price %+.2f (bond %d), "
      "accrued interest %+.2f (bond %d), dirty price %+.2f (bond %d).\n",
      clean.Difference, clean.Row, accrued.Difference, accrued.Row, dirty.Difference, dirty.Row);
  return 0;
}
