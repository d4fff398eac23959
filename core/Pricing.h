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
};

struct PricingRequest {
  BondTerms Bond;
  Quote Given;
  PricingChoice Choice;
  double ValuationDate = 0;  // day serial: the settlement date the bond is valued as of
  WantedFigures Wanted{};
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
};

// Prices a bond for every caller: by the estimate, which prices any dates and never fails at a
// rate, or by the market's method, which refuses what it cannot count (a frequency that is no
// whole number of months, a maturity not after the valuation date, odd-period dates that describe
// no bond, a redemption not above 0, a coupon at frequency 0). For a price given it finds the rate
// that gives it, or says that no rate does (NoRateGives). Odd periods, a redemption other than par,
// the risk figures, the cash flows and the coupon dates are the market's method's alone.
Result<Pricing> PriceBond(const PricingRequest& request);

// Why the estimate gives none of the figures wanted, or nothing when none is wanted.
std::optional<Refusal> EstimateRefuses(const WantedFigures& wanted);

}  // namespace parvion
