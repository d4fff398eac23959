// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include "Bond.h"
#include "CashFlows.h"
#include "DayBasis.h"
#include "Result.h"

namespace parvion {

// How a bond is priced: the calculator's estimate, or the market's convention on a day-count
// basis (which the estimate does not read).
enum class PricingMethod { Estimate, Market };
struct PricingChoice {
  PricingMethod Method = PricingMethod::Estimate;
  DayBasis Basis = DefaultDayBasis;
};

// What a caller wants beside the prices or the rate: the market's method alone gives them.
struct WantedFigures {
  bool Risk = false;         // duration, modified duration and convexity
  bool CashFlows = false;    // the dated payments
  bool CouponDates = false;  // the coupon period the valuation date falls in
  bool ToWorst = false;      // the worst of maturity and the calls, which are priced whenever given
};

struct PricingRequest {
  BondTerms Bond;
  Quote Given;
  PricingChoice Choice;
  double ValuationDate = 0;  // day serial: the settlement date the bond is valued as of
  WantedFigures Wanted{};
};

// Discount paper's yields beside its discount rate.
struct DiscountYields {
  long double MoneyMarket;  // percent per year: simple interest over the basis' year
  // Percent per year, as a coupon bond's half-yearly yield, for a year or less to maturity.
  std::optional<long double> BondEquivalent;
};

// A call priced as the bond repaid on its date at its price: from a price, the yield to the call;
// from a rate, the clean price to it.
struct CallFigure {
  Call Redeemed;
  long double Figure;
};

// The lowest of the yields to maturity and to each call, or of the clean prices, and its date.
struct WorstCase {
  long double Figure;
  double Date;  // day serial: a call date or the maturity date
};

struct Pricing {
  // At the market rate: for a price given, that price with the accrued interest beside it.
  BondResults Prices{};
  long double MarketRate = 0;         // percent per year: the rate given, or the one that gives the price
  std::optional<RiskFigures> Risk{};  // at that rate, when wanted
  std::vector<CashFlow> CashFlows{};  // at that rate, when wanted: the payments left, in date order
  // When wanted: the coupon dates around the valuation date, the coupons left and the period's days
  // in the basis (a zero-coupon bond's are the half-yearly periods it is discounted in).
  std::optional<CouponDays> Coupons{};
  std::optional<DiscountYields> Discount{};  // for discount paper, whose MarketRate is its discount rate
  std::vector<CallFigure> Calls{};           // for every call given, in date order
  std::optional<WorstCase> Worst{};          // with calls, or when wanted
};

// Prices a bond for every caller: by the estimate, which prices any dates and never fails at a
// rate, or by the market's method, which refuses what it cannot count (a frequency that is no
// whole number of months, a maturity not after the valuation date, odd-period dates that describe
// no bond, a redemption not above 0, a coupon at frequency 0, a call not between the valuation
// date and maturity). For a price given it finds the rate that gives it, or says that no rate does
// (NoRateGives). Odd periods, a redemption other than par, calls, the risk figures, the cash flows
// and the coupon dates are the market's method's alone. Discount paper and interest at maturity
// are priced by their own formulas, whatever the method.
Result<Pricing> PriceBond(const PricingRequest& request);

// Why the estimate gives none of the figures wanted, or nothing when none is wanted.
std::optional<Refusal> EstimateRefuses(const WantedFigures& wanted);

// Why an input, a quote or the figures wanted have no place in a security of this kind, or nothing
// where they have one: discount paper and interest at maturity have no coupon periods, calls or
// method, and are priced from their own quotes.
std::optional<Refusal> ForeignInput(Security kind, Input input);
std::optional<Refusal> ForeignQuote(Security kind, QuoteKind quote);
std::optional<Refusal> ForeignFigures(Security kind, const WantedFigures& wanted);

}  // namespace parvion
