// SPDX-License-Identifier: MIT
#include "Pricing.h"

#include <optional>
#include <string>
#include <utility>

#include "DateText.h"
#include "MarketPricing.h"
#include "MarketRisk.h"
#include "NumberText.h"
#include "RateSolver.h"
#include "Valuation.h"

namespace parvion {

namespace {

PriceKind KindOf(QuoteKind quote) {
  return quote == QuoteKind::CleanPrice ? PriceKind::Clean : PriceKind::Dirty;
}

// The prices beside a price given: the accrued interest at the valuation date does not depend on
// the rate.
BondResults AroundThePrice(const Quote& given, long double accrued) {
  return given.Kind == QuoteKind::CleanPrice ? BondResults{.CleanPrice = given.Value,
                                                           .AccruedInterest = accrued,
                                                           .DirtyPrice = given.Value + accrued}
                                             : BondResults{.CleanPrice = given.Value - accrued,
                                                           .AccruedInterest = accrued,
                                                           .DirtyPrice = given.Value};
}

Refusal OddPeriodRefused(Input input, const char* named, double date) {
  return Refusal{input, named + FormatFullDate(date) +
                            " sets an odd coupon period, which only the market's method prices"};
}

// What only the market's method can price, refused under the estimate.
std::optional<Refusal> MarketOnly(const PricingRequest& request) {
  if (auto refused = EstimateRefuses(request.Wanted)) return refused;
  const BondTerms& bond = request.Bond;
  if (bond.IssueDate) return OddPeriodRefused(Input::Issue, "the issue date ", *bond.IssueDate);
  if (bond.FirstCoupon)
    return OddPeriodRefused(Input::FirstCoupon, "the first coupon date ", *bond.FirstCoupon);
  if (bond.LastCoupon) return OddPeriodRefused(Input::LastCoupon, "the last coupon date ", *bond.LastCoupon);
  if (bond.Redemption != 100) {
    return Refusal{Input::Redemption, "a redemption of " + FormatDisplay(bond.Redemption) +
                                          " is not par: the estimate repays 100, only the market's method "
                                          "repays another amount"};
  }
  return std::nullopt;
}

Result<Pricing> PriceByEstimate(const PricingRequest& request) {
  if (auto refused = MarketOnly(request)) return *std::move(refused);
  const BondTerms& bond = request.Bond;
  BondInputs inputs{.ParValue = bond.ParValue,
                    .CouponRate = bond.CouponRate,
                    .PaymentFrequency = bond.Frequency,
                    .MaturityDate = bond.MaturityDate,
                    .MarketRate = request.Given.Value,
                    .ValuationDate = request.ValuationDate};
  if (request.Given.Kind == QuoteKind::MarketRate)
    return Pricing{.Prices = Value(inputs), .MarketRate = inputs.MarketRate};
  Pricing pricing;
  const Result<long double> solved = SolveMarketRate(inputs, KindOf(request.Given.Kind), request.Given.Value);
  if (!solved.Value) return solved.Refused;
  inputs.MarketRate = pricing.MarketRate = *solved.Value;
  pricing.Prices = AroundThePrice(request.Given, Value(inputs).AccruedInterest);
  return pricing;
}

// Why the market's method would price the bond without its coupon: frequency 0, a zero-coupon
// bond, with a coupon rate above 0.
std::optional<Refusal> DroppedCoupon(const BondTerms& bond) {
  if (bond.Frequency != 0 || !(bond.CouponRate > 0)) return std::nullopt;
  return Refusal{Input::Frequency, "frequency 0 is a zero-coupon bond; a coupon needs 1, 2, 3, 4, 6 or 12"};
}

Result<Pricing> PriceByMarket(const PricingRequest& request) {
  if (auto dropped = DroppedCoupon(request.Bond)) return *std::move(dropped);
  const MarketBond bond{
      .Terms = request.Bond, .Basis = request.Choice.Basis, .ValuationDate = request.ValuationDate};
  const Result<PaymentPlan> planned = PlanPayments(bond);
  if (!planned.Value) return planned.Refused;
  const PaymentPlan& plan = *planned.Value;
  Pricing pricing;
  if (request.Given.Kind == QuoteKind::MarketRate) {
    Result<BondResults> priced = MarketPrice(bond, plan, request.Given.Value);
    if (!priced.Value) return std::move(priced.Refused);
    pricing.Prices = *priced.Value;
    pricing.MarketRate = request.Given.Value;
  } else {
    Result<long double> solved = MarketYield(bond, plan, KindOf(request.Given.Kind), request.Given.Value);
    if (!solved.Value) return std::move(solved.Refused);
    pricing.MarketRate = *solved.Value;
    pricing.Prices = AroundThePrice(request.Given, plan.Accrued * bond.Terms.ParValue / 100);
  }
  if (request.Wanted.Risk) {
    Result<RiskFigures> risk = MarketRiskAt(bond, plan, pricing.MarketRate);
    if (!risk.Value) return std::move(risk.Refused);
    pricing.Risk = *risk.Value;
  }
  if (request.Wanted.CashFlows) pricing.CashFlows = DatedCashFlows(bond, plan, pricing.MarketRate);
  if (request.Wanted.CouponDates) pricing.Coupons = plan.Period;
  return pricing;
}

}  // namespace

std::optional<Refusal> EstimateRefuses(const WantedFigures& wanted) {
  if (wanted.Risk) return Refusal{Input::Method, "the estimate gives no duration or convexity"};
  if (wanted.CashFlows)
    return Refusal{Input::Method, "the estimate knows no coupon dates, so it gives no cash flows"};
  if (wanted.CouponDates) return Refusal{Input::Method, "the estimate knows no coupon dates"};
  return std::nullopt;
}

Result<Pricing> PriceBond(const PricingRequest& request) {
  return request.Choice.Method == PricingMethod::Market ? PriceByMarket(request) : PriceByEstimate(request);
}

}  // namespace parvion
