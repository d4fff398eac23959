// SPDX-License-Identifier: MIT
#include "MoneyMarket.h"

#include <cmath>
#include <string>
#include <utility>

#include "CashFlows.h"
#include "CouponSchedule.h"
#include "DateText.h"
#include "DayCount.h"
#include "NumberText.h"

namespace parvion {

namespace {

// The years between two dates in the basis, refused where the basis counts none between two days
// apart (30/360 from the 30th to the 31st).
Result<long double> YearsBetween(double from, double to, DayBasis basis) {
  const long double years = YearFraction(DateOf(from), DateOf(to), basis);
  // Written as a negation so that a NaN is refused too. Callers divide by this result, so it must
  // be above 0.
  if (!(years > 0)) {
    return Refusal{Input::Maturity,
                   std::string(RowOf(basis).Name) + " counts no days from " + FormatFullDate(from) + " to " +
                       FormatFullDate(to),
                   "no_days"};
  }
  return years;
}

Refusal NoRate(std::string reason) { return Refusal{Input::Quote, std::move(reason), "no_rate", true}; }

// The bond-equivalent yield in percent of a price per 100 of redemption, `days` before maturity: the
// simple yield over 365 days up to half a year, beyond it the yield of a half-yearly coupon bond
// that reinvests its coupon at that yield: the root of (2a - 1) / 4 × x² + a × x + 1 - 100 / p = 0
// with a the days over 365, written so that it loses nothing near half a year.
std::optional<long double> BondEquivalentYield(long double pricePer100, long double days) {
  // Beyond 365 days there is no figure, and the optional stays empty.
  if (days > 365) return std::nullopt;
  const long double gain = 100 / pricePer100 - 1;
  const long double a = days / 365;
  // At a price of 98 with 91 days left, the gain is 0.020408 and a is 0.249315, which gives about
  // 8.19 percent.
  if (days <= 182) return gain / a * 100;
  // This form has no division by 2a - 1, which is close to 0 just past half a year. For a finite
  // price above 0 the gain exceeds -1, so the radicand stays above (1 - a)² and the root is real.
  // At 95 with 365 days left, 2 × 0.052632 / (1 + 1.025978) gives about 5.196 percent.
  return 2 * gain / (a + std::sqrt(a * a + (2 * a - 1) * gain)) * 100;
}

// Takes figures per 100 and returns them in money for the par. A dirty price of 102 with 2 accrued
// on a par of 1000 becomes 1000 clean, 20 accrued and 1020 dirty.
BondResults Scaled(long double dirtyPer100, long double accruedPer100, long double par) {
  const long double scale = par / 100;
  return BondResults{.CleanPrice = (dirtyPer100 - accruedPer100) * scale,
                     .AccruedInterest = accruedPer100 * scale,
                     .DirtyPrice = dirtyPer100 * scale};
}

}  // namespace

Result<Pricing> PriceDiscountPaper(const PricingRequest& request) {
  const BondTerms& paper = request.Bond;
  if (auto fault = MaturityFault(paper.MaturityDate, request.ValuationDate)) return *std::move(fault);
  if (auto fault = RedemptionFault(paper.Redemption)) return *std::move(fault);
  const Result<long double> years =
      YearsBetween(request.ValuationDate, paper.MaturityDate, request.Choice.Basis);
  if (!years.Value) return years.Refused;
  const long double redemption = paper.Redemption;
  const long double t = *years.Value;
  Pricing pricing;
  long double pricePer100 = 0;
  if (request.Given.Kind == QuoteKind::DiscountRate) {
    pricing.MarketRate = request.Given.Value;
    // With a redemption of 100, a discount of 5 and t = 0.25 the price is 98.75. The price reaches
    // 0 at a discount of 100 / t, here 400, which is the bound the refusal names.
    pricePer100 = redemption * (1 - request.Given.Value / 100 * t);
    if (!(pricePer100 > 0)) {
      return Refusal{Input::Quote,
                     "a discount of " + FormatDisplay(request.Given.Value) +
                         " gives no price above 0: it must be below " + FormatDisplay(100 / t),
                     "no_price"};
    }
  } else {
    // Must come before the division by the par below.
    if (paper.ParValue == 0) return NoRate("the clean price is 0 at every discount, so it tells no rate");
    // The quote is in money for the par, while the formulas work per 100.
    pricePer100 = request.Given.Value * 100 / paper.ParValue;
    if (!(pricePer100 > 0 && std::isfinite(pricePer100))) {
      return Refusal{Input::Quote,
                     "a clean price of " + FormatDisplay(request.Given.Value) +
                         " gives no discount: the price must be above 0",
                     "not_positive"};
    }
    // The inverse of the discount formula above: 98.75 against 100 over 0.25 years gives back 5.
    pricing.MarketRate = (1 - pricePer100 / redemption) / t * 100;
  }
  pricing.Prices = request.Given.Kind == QuoteKind::DiscountRate ? Scaled(pricePer100, 0, paper.ParValue)
                                                                 : AroundThePrice(request.Given, 0);
  // Actual calendar days whatever the basis, since the bond-equivalent yield is defined on them;
  // t, in the chosen basis, serves the other figures.
  const long double days = CalendarDays(DateOf(request.ValuationDate), DateOf(paper.MaturityDate));
  // The money-market yield divides by the price instead of the redemption: 98.75 over 0.25 years
  // gives about 5.063 where the discount is 5. BondEquivalentYield expects a price per 100 of
  // redemption, so 102.9 against a redemption of 105 is passed as 98.
  pricing.Discount =
      DiscountYields{.MoneyMarket = (redemption / pricePer100 - 1) / t * 100,
                     .BondEquivalent = BondEquivalentYield(pricePer100 * 100 / redemption, days)};
  return pricing;
}

Result<Pricing> PriceAtMaturity(const PricingRequest& request) {
  const BondTerms& note = request.Bond;
  const double valued = request.ValuationDate;
  if (auto fault = MaturityFault(note.MaturityDate, valued)) return *std::move(fault);
  if (!note.IssueDate)
    return Refusal{Input::Issue, "interest paid at maturity accrues from an issue date: give one",
                   "no_value"};
  const double issue = *note.IssueDate;
  // An issue on the valuation date itself is refused as well.
  if (!(issue >= FirstSerial && issue < valued)) {
    return Refusal{Input::Issue,
                   "the issue date " + FormatFullDate(issue) + " is not before the valuation date " +
                       FormatFullDate(valued),
                   "not_before_valuation_date"};
  }
  const DayBasis basis = request.Choice.Basis;
  // Only this span goes through YearsBetween, because it is a divisor below. The accrued span may
  // count 0 years in the basis, which just means no accrued interest.
  const Result<long double> toMaturity = YearsBetween(valued, note.MaturityDate, basis);
  if (!toMaturity.Value) return toMaturity.Refused;
  const long double coupon = note.CouponRate;
  // Principal and all the interest come in one payment: a coupon of 6 over one year repays 106 per
  // 100.
  const long double repaid = 100 + coupon * YearFraction(DateOf(issue), DateOf(note.MaturityDate), basis);
  const long double accrued = coupon * YearFraction(DateOf(issue), DateOf(valued), basis);
  const long double dsm = *toMaturity.Value;
  Pricing pricing;
  if (request.Given.Kind == QuoteKind::MarketRate) {
    // Continuing with 106 repaid, a rate of 5 over half a year gives growth of 1.025 and a dirty
    // price of about 103.415. Growth is 0 at -100 / dsm, here -200.
    const long double growth = 1 + request.Given.Value / 100 * dsm;
    if (!(growth > 0)) {
      return Refusal{Input::Quote,
                     "a market rate of " + FormatDisplay(request.Given.Value) +
                         " gives no price: the rate must be above " + FormatDisplay(-100 / dsm),
                     "no_price"};
    }
    pricing.Prices = Scaled(repaid / growth, accrued, note.ParValue);
    pricing.MarketRate = request.Given.Value;
    return pricing;
  }
  const std::string name(Name(PriceKindOf(request.Given.Kind)));
  const long double par = note.ParValue;
  if (par == 0) return NoRate("the " + name + " price is 0 at every market rate, so it tells no rate");
  const bool clean = request.Given.Kind == QuoteKind::CleanPrice;
  // Only the dirty price can be inverted, so a clean quote first gets its accrued interest back.
  const long double dirty = request.Given.Value * 100 / par + (clean ? accrued : 0);
  if (!(dirty > 0 && std::isfinite(dirty))) {
    // A dirty price above 0 means a clean price above minus the accrued interest: with 3 accrued
    // per 100 and a par of 1000, the bound shown is -30.
    return NoRate("no market rate gives " + FormatDisplay(request.Given.Value) + ": the " + name +
                  " price is above " + FormatDisplay(clean ? -accrued * par / 100 : 0) + " at every rate");
  }
  // Solves the pricing formula for the rate: 106 / 103.415 - 1 is about 0.025, which over half a
  // year is 5 percent.
  pricing.MarketRate = (repaid / dirty - 1) / dsm * 100;
  pricing.Prices = AroundThePrice(request.Given, accrued * (par / 100));
  return pricing;
}

}  // namespace parvion
