// SPDX-License-Identifier: MIT
// Prints the generated part of docs/accuracy.md: the calculator's estimate beside the market's
// method (actual/actual, the same yield as the market rate) for the table's bonds, with QuantLib
// as the independent check of the market's figures; then the largest differences the estimate
// shows over a generated grid of bonds. bench/accuracy runs it and puts its output into the
// document.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "DaySerial.h"
#include "Pricing.h"
#include "QuantLibPeer.h"

namespace {

using namespace std::chrono;

// Prices bonds through Compare, by the estimate and by the market's method, and writes Markdown
// tables to standard output. PrintBondTable walks the fixed list of bonds. PrintSearch walks a
// grid of maturities, frequencies, periods left, valuation places, coupons and yields, and keeps
// only the largest differences, each with the bond that gave it. QuantLib is asked for the listed
// bonds and for the search's four extreme bonds, not for the whole grid. A pricing that fails
// throws up to main, which ends the run with exit code 1.
constexpr double Par = 1000;

// Coupon and Yield are in percent, so 5.25 means 5.25%. Frequency counts coupons a year, with 0
// for a zero-coupon bond.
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
    {6.0, 1, 2040y / July / 1, 5.0, 2025y / July / 1, "fifteen years, on"},
    {0.625, 2, 2030y / August / 15, 4.05, 2025y / March / 10, "five years, between, low coupon"},
};

// A four-digit year takes ten characters and the terminator; the buffer also holds the widest year
// the type has, -32767.
std::string Iso(year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// Both methods for one bond at one yield; the estimate's rate is the one it solves from the
// market's clean price, when one from 0 to 100 gives it.
struct Comparison {
  parvion::BondResults Estimate;
  parvion::BondResults Market;
  // Empty when no rate was found. PrintBondTable then shows "none", and PrintSearch counts the
  // bond instead of comparing its rate.
  std::optional<long double> EstimateRate;
};

// Both by the one entry that prices for the window and the tool; the market's on actual/actual.
Comparison Compare(double coupon, int frequency, year_month_day maturity, double yield,
                   year_month_day valued) {
  using parvion::PricingMethod;
  using parvion::QuoteKind;
  // One request serves all three pricings below: only the method and the given quote change
  // between them, while the bond, the basis and the valuation date stay.
  parvion::PricingRequest request{
      .Bond = {.ParValue = Par,
               .CouponRate = static_cast<long double>(coupon),
               .Frequency = frequency,
               .MaturityDate = parvion::Serial(maturity)},
      .Given = {.Kind = QuoteKind::MarketRate, .Value = static_cast<long double>(yield)},
      .Choice = {.Method = PricingMethod::Estimate, .Basis = parvion::DayBasis::ActualActual},
      .ValuationDate = parvion::Serial(valued)};
  Comparison comparison{};
  // value() throws when the pricing gave no result, so a refused bond leaves here as an exception
  // and not as a row of zeros.
  comparison.Estimate = parvion::PriceBond(request).Value.value().Prices;
  request.Choice.Method = PricingMethod::Market;
  comparison.Market = parvion::PriceBond(request).Value.value().Prices;
  request.Choice.Method = PricingMethod::Estimate;
  // Must follow the market pricing, whose clean price it reads. With a price given in place of the
  // rate, the estimate now solves for the rate.
  request.Given = {.Kind = QuoteKind::CleanPrice, .Value = comparison.Market.CleanPrice};
  const parvion::Result<parvion::Pricing> solved = parvion::PriceBond(request);
  // Unlike the two pricings above, a failed solve is an expected outcome here and only leaves the
  // rate empty.
  if (solved.Value) comparison.EstimateRate = solved.Value->MarketRate;
  return comparison;
}

// The largest distance between the market's figures and QuantLib's, per 1,000 of par.
double QuantLibGap(const parvion::BondResults& market, double coupon, int frequency, year_month_day maturity,
                   double yield, year_month_day valued) {
  const parvion::PeerPrices peer =
      parvion::PriceWithQuantLib(Par, coupon, frequency, maturity, yield, valued);
  // The three figures are compared separately, so that deviations of clean price and accrued
  // interest with opposite signs still show when they cancel in the dirty price.
  return std::fmax(std::fabs(static_cast<double>(market.CleanPrice) - peer.Clean),
                   std::fmax(std::fabs(static_cast<double>(market.AccruedInterest) - peer.Accrued),
                             std::fabs(static_cast<double>(market.DirtyPrice) - peer.Dirty)));
}

double ToDouble(long double value) { return static_cast<double>(value); }

// One significant digit in exponent form: 0.00034 becomes "3e-04". An exact zero is caught first,
// since the format would write it as "0e+00".
std::string Gap(double gap) {
  if (gap == 0) return "0";
  char text[16];
  std::snprintf(text, sizeof text, "%.0e", gap);
  return text;
}

void PrintBondTable() {
  std::printf(
      "| # | Coupon | Freq. | Valued | Maturity | Yield | Clean: estimate | market | diff. | Accrued: "
      "estimate | "
      "market | diff. | Dirty: estimate | market | diff. | Rate from the market's clean price: estimate | "
      "diff. | Market vs QuantLib |\n");
  // Six columns of default alignment, then twelve aligned right. The header, this line and each
  // row need the same eighteen cells, or the Markdown table falls apart.
  std::printf("|---|---|---|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  double largestGap = 0;
  int row = 0;
  for (const Bond& bond : Bonds) {
    ++row;
    const Comparison c = Compare(bond.Coupon, bond.Frequency, bond.Maturity, bond.Yield, bond.Settlement);
    const double gap =
        QuantLibGap(c.Market, bond.Coupon, bond.Frequency, bond.Maturity, bond.Yield, bond.Settlement);
    largestGap = std::fmax(largestGap, gap);
    // These texts stand in the row when the estimate found no rate.
    std::string rate = "none";
    std::string rateDifference = "-";
    if (c.EstimateRate) {
      char text[32];
      std::snprintf(text, sizeof text, "%.4f%%", ToDouble(*c.EstimateRate));
      rate = text;
      // The market's price was computed at bond.Yield, so that is the market's rate to subtract;
      // +0.0000 means the estimate leads back to it.
      std::snprintf(text, sizeof text, "%+.4f", ToDouble(*c.EstimateRate) - bond.Yield);
      rateDifference = text;
    }
    // Differences are taken before rounding, so a printed one can disagree with the printed
    // prices: 100.004 and 99.996 both show as 100.00, with a difference of +0.01.
    std::printf(
        "| %d | %.3g%% | %d | %s | %s (%s) | %.2f%% | %.2f | %.2f | %+.2f | %.2f | %.2f | %+.2f | %.2f | "
        "%.2f | "
        "%+.2f | %s | %s | %s |\n",
        row, bond.Coupon, bond.Frequency, Iso(bond.Settlement).c_str(), Iso(bond.Maturity).c_str(), bond.Note,
        bond.Yield, ToDouble(c.Estimate.CleanPrice), ToDouble(c.Market.CleanPrice),
        ToDouble(c.Estimate.CleanPrice - c.Market.CleanPrice), ToDouble(c.Estimate.AccruedInterest),
        ToDouble(c.Market.AccruedInterest), ToDouble(c.Estimate.AccruedInterest - c.Market.AccruedInterest),
        ToDouble(c.Estimate.DirtyPrice), ToDouble(c.Market.DirtyPrice),
        ToDouble(c.Estimate.DirtyPrice - c.Market.DirtyPrice), rate.c_str(), rateDifference.c_str(),
        Gap(gap).c_str());
  }
  std::printf(
      "\nDifferences are the estimate's minus the market's, per 1,000 of par; rates in percentage points. "
      "The market's figures differ from QuantLib's by at most %s per 1,000 of par.\n",
      Gap(largestGap).c_str());
}

// ---- The search -------------------------------------------------------------------------------

// Where the valuation date falls in its coupon period.
enum class Place { On, DayAfter, Between, DayBefore };
// Indexed by the value of Place, so the names must stay in the order of the enumerators.
constexpr const char* PlaceNames[] = {"on a coupon date", "a day after one", "mid-period",
                                      "a day before one"};

// A bond of the search with all that is needed to price it again and to describe it. PrintSearch
// fills it by position, so the order of the fields matters.
struct GridBond {
  double Coupon;
  int Frequency;
  year_month_day Maturity;
  double Yield;
  year_month_day Valued;
  Place Where;
};

// The difference of greatest size seen so far, kept with its sign, the two figures behind it and
// the bond that gave it.
struct Largest {
  double Difference = 0;
  double Estimate = 0;
  double Market = 0;
  // Empty until Take meets a difference other than zero; the printing functions call value() on
  // it, which throws while it is empty.
  std::optional<GridBond> Bond;
  void Take(double estimate, double market, const GridBond& bond) {
    // Sizes are compared without sign: after -3, a +2 changes nothing and a +4 replaces it. Of
    // equal sizes the first stays.
    if (std::fabs(estimate - market) > std::fabs(Difference)) {
      Difference = estimate - market;
      Estimate = estimate;
      Market = market;
      Bond = bond;
    }
  }
};

// Each figure keeps its own record, because the bond with the largest clean difference need not be
// the one with the largest accrued, dirty or rate difference.
struct Figures {
  Largest Clean;
  Largest Accrued;
  Largest Dirty;
  Largest Rate;
};

// Coupon dates run back from maturity; a month-end maturity keeps coupons on month ends.
year_month_day MonthsBefore(year_month_day maturity, int months) {
  // True when the maturity is the last day of its month, leap years included: 28 February 2031 is,
  // 28 February 2032 would not be.
  const bool endOfMonth =
      maturity.day() == year_month_day_last{maturity.year(), month_day_last{maturity.month()}}.day();
  // Shifting the year and month without the day avoids dates that don't exist, and carries over
  // year ends: February 2031 less 6 months is August 2030.
  const year_month shifted = year_month{maturity.year(), maturity.month()} - std::chrono::months{months};
  const day last = year_month_day_last{shifted.year(), month_day_last{shifted.month()}}.day();
  // From 28 February 2031, six months back gives 31 August 2030, not the 28th. From 30 August,
  // which is no month end, six months back is cut to the last day of February.
  return year_month_day{shifted.year(), shifted.month(),
                        endOfMonth || maturity.day() > last ? last : maturity.day()};
}

std::string Describe(const GridBond& bond) {
  char text[200];
  std::snprintf(text, sizeof text, "%.3g%%, frequency %d, maturity %s, valued %s (%s) at %.2f%%", bond.Coupon,
                bond.Frequency, Iso(bond.Maturity).c_str(), Iso(bond.Valued).c_str(),
                PlaceNames[static_cast<int>(bond.Where)], bond.Yield);
  return text;
}

// The format is applied to the estimate and the market figure and must take exactly one double.
// The difference is printed with two decimals whatever the format.
void PrintLargest(const char* figure, const Largest& largest, const char* format) {
  char estimate[32];
  char market[32];
  std::snprintf(estimate, sizeof estimate, format, largest.Estimate);
  std::snprintf(market, sizeof market, format, largest.Market);
  const GridBond& bond = largest.Bond.value();
  std::printf("| %s | %s | %s | %+.2f | %s |\n", figure, estimate, market, largest.Difference,
              Describe(bond).c_str());
}

// Only the bond of the largest clean difference is described; the other three differences in the
// row may come from other bonds.
void PrintPlace(const char* place, const Figures& f) {
  std::printf("| %s | %+.2f | %+.2f | %+.2f | %+.4f | %s |\n", place, f.Clean.Difference,
              f.Accrued.Difference, f.Dirty.Difference, f.Rate.Difference,
              Describe(f.Clean.Bond.value()).c_str());
}

// Gathers all records and counts in one pass over the grid and prints only afterwards, so a
// pricing that throws leaves no part of the search's tables behind.
void PrintSearch() {
  // A mid-month day, the last day of February in a common and in a leap year, a first and a 31st,
  // so that both branches of MonthsBefore's month-end rule are used.
  const year_month_day maturities[] = {2030y / August / 15, 2031y / February / 28, 2032y / February / 29,
                                       2030y / July / 1, 2030y / December / 31};
  // Each frequency above 0 divides 12, which keeps the whole-number division for monthsApart
  // exact.
  const int frequencies[] = {0, 1, 2, 3, 4, 6, 12};
  const int periodsLeft[] = {1, 2, 3, 4, 5, 6, 8, 10, 15, 20, 30, 40, 60, 90, 120, 180, 240, 360};
  const double coupons[] = {0.25, 0.625, 1, 2, 3.5, 5.25, 8, 12, 15};
  const double yields[] = {0.5, 2, 4.05, 4.68, 6, 8, 12, 15};
  Figures everywhere;
  // Indexed by the value of Place, like PlaceNames.
  Figures byPlace[4];
  // Mid-period with more than the last period left, where neither method is near its edge.
  Figures longerMidPeriod;
  long bonds = 0;
  long onCouponDates = 0;
  long overHalfACoupon = 0;
  long noEstimateRate = 0;
  long midPeriod = 0;
  long midPeriodWithinOne = 0;
  for (const year_month_day& maturity : maturities) {
    for (const int frequency : frequencies) {
      // Zero-coupon bonds are laid out in half-years, as if they paid twice a year: frequency 0
      // gives 6 months, frequency 4 gives 3.
      const int monthsApart = 12 / (frequency == 0 ? 2 : frequency);
      for (const int periods : periodsLeft) {
        // With annual coupons, 30 periods are 360 months and stay, while 40 are 480 and are
        // skipped; only monthly coupons reach the list's last entry, 360.
        if (periods * monthsApart > 30 * 12) continue;  // thirty years at most
        // The period that holds the valuation date. Both ends are counted from maturity, so a day
        // shortened in one month doesn't carry into the next; with one period left, next is the
        // maturity itself.
        const year_month_day previous = MonthsBefore(maturity, periods * monthsApart);
        const year_month_day next = MonthsBefore(maturity, (periods - 1) * monthsApart);
        const sys_days from{previous};
        const sys_days to{next};
        // In the order of Place, since the loop's index is also cast to it. The halving drops a
        // half day: 15 February to 15 August 2030 is 181 days, so mid-period is 90 days on, 16
        // May.
        const year_month_day valuations[] = {previous, year_month_day{from + days{1}},
                                             year_month_day{from + (to - from) / 2},
                                             year_month_day{to - days{1}}};
        for (int place = 0; place < 4; ++place) {
          for (const double coupon : coupons) {
            // A zero-coupon bond has no coupon to vary.
            if (frequency == 0 && coupon != coupons[0]) continue;
            // The single pass kept for frequency 0 is priced with a coupon of 0, not with the 0.25
            // of coupons[0].
            const double couponRate = frequency == 0 ? 0 : coupon;
            for (const double yield : yields) {
              const GridBond bond{couponRate, frequency,         maturity,
                                  yield,      valuations[place], static_cast<Place>(place)};
              const Comparison c = Compare(couponRate, frequency, maturity, yield, valuations[place]);
              ++bonds;
              // Null unless the bond is valued mid-period with at least two periods left; the loop
              // below passes over a null.
              Figures* longer =
                  place == static_cast<int>(Place::Between) && periods > 1 ? &longerMidPeriod : nullptr;
              for (Figures* figures : {&everywhere, &byPlace[place], longer}) {
                if (figures == nullptr) continue;
                figures->Clean.Take(ToDouble(c.Estimate.CleanPrice), ToDouble(c.Market.CleanPrice), bond);
                figures->Accrued.Take(ToDouble(c.Estimate.AccruedInterest),
                                      ToDouble(c.Market.AccruedInterest), bond);
                figures->Dirty.Take(ToDouble(c.Estimate.DirtyPrice), ToDouble(c.Market.DirtyPrice), bond);
                // The yield serves as the market's figure, as the market's clean price was
                // computed at it. A bond without a solved rate leaves this record as it was.
                if (c.EstimateRate) figures->Rate.Take(ToDouble(*c.EstimateRate), yield, bond);
              }
              // Counted outside the loop over the records, so that a bond entered in two or three
              // of them counts once.
              if (!c.EstimateRate) ++noEstimateRate;
              if (place == static_cast<int>(Place::Between)) {
                ++midPeriod;
                // With a par of 1000 this is 1 per 1,000 of par, and a difference of exactly 1
                // counts as within.
                if (std::fabs(ToDouble(c.Estimate.CleanPrice - c.Market.CleanPrice)) <= 1)
                  ++midPeriodWithinOne;
              }
              // Zero-coupon bonds are left out: they have no coupon to compare with, and the next
              // step divides by the frequency.
              if (place == static_cast<int>(Place::On) && frequency != 0) {
                ++onCouponDates;
                // One coupon payment in money: 5.25% twice a year on 1000 is 26.25, so accrued
                // interest counts from above 13.125.
                const double coupon1000 = Par * couponRate / 100 / frequency;
                if (ToDouble(c.Estimate.AccruedInterest) > coupon1000 / 2) ++overHalfACoupon;
              }
            }
          }
        }
      }
    }
  }

  std::printf("\n%ld bonds searched; the largest differences, the estimate's minus the market's:\n\n", bonds);
  std::printf("| Figure | Estimate | Market | Diff. | The bond that shows it |\n|---|---:|---:|---:|---|\n");
  PrintLargest("Clean price", everywhere.Clean, "%.2f");
  PrintLargest("Accrued interest", everywhere.Accrued, "%.2f");
  PrintLargest("Dirty price", everywhere.Dirty, "%.2f");
  PrintLargest("Rate from the market's clean price (%)", everywhere.Rate, "%.4f");

  std::printf(
      "\nThe largest differences by where the valuation date falls (per 1,000 of par; rates in points):\n\n");
  std::printf("| Valued | Clean | Accrued | Dirty | Rate | The bond with the largest clean difference |\n");
  std::printf("|---|---:|---:|---:|---:|---|\n");
  for (int place = 0; place < 4; ++place) PrintPlace(PlaceNames[place], byPlace[place]);
  PrintPlace("mid-period, more than one period left", longerMidPeriod);

  double largestGap = 0;
  // Largest keeps only one figure of its bond, so the bond is priced again to have all three for
  // QuantLib. A bond that leads in several figures is repeated, which doesn't alter the maximum.
  for (const Largest* largest :
       {&everywhere.Clean, &everywhere.Accrued, &everywhere.Dirty, &everywhere.Rate}) {
    const GridBond& bond = largest->Bond.value();
    const Comparison c = Compare(bond.Coupon, bond.Frequency, bond.Maturity, bond.Yield, bond.Valued);
    largestGap = std::fmax(largestGap, QuantLibGap(c.Market, bond.Coupon, bond.Frequency, bond.Maturity,
                                                   bond.Yield, bond.Valued));
  }
  std::printf(
      "\nMid-period the estimate's clean price lies within 1 per 1,000 of par of the market's for %ld of %ld "
      "bonds. On a coupon date its accrued interest exceeds half a coupon for %ld of %ld coupon bonds. "
      "For %ld bonds no rate from 0 to 100 gives the market's clean price under the estimate. For the bonds "
      "above, the market's figures differ from QuantLib's by at most %s per 1,000 of par.\n",
      midPeriodWithinOne, midPeriod, overHalfACoupon, onCouponDates, noEstimateRate, Gap(largestGap).c_str());
}

}  // namespace

int main() {
  try {
    PrintBondTable();
    PrintSearch();
  } catch (const std::exception& failure) {
    // A bond of the tables that the market's method refused: the tables would be incomplete.
    std::fprintf(stderr, "accuracy_table: %s\n", failure.what());
    // The exit code tells the caller that the output is incomplete, since rows printed before the
    // failure still reach standard output.
    return 1;
  }
  return 0;
}
