// SPDX-License-Identifier: MIT
#include "Pricing.h"

#include <optional>
#include <string>
#include <utility>

#include "DateText.h"
#include "MarketPricing.h"
#include "MarketRisk.h"
#include "MoneyMarket.h"
#include "NumberText.h"
#include "RateSolver.h"
#include "Valuation.h"
#include "YieldToWorst.h"

namespace parvion {

namespace {

// Prices a request according to its kind of security and, for a bond, its pricing method.
// PriceBond first turns away terms that belong to another kind, then passes control to the
// money-market functions, PriceByMarket or PriceByEstimate. The market path makes one payment
// plan, which pricing, risk, cash flows, coupon dates and calls share, and fills the result in
// steps that build on the price and rate found first. Refusals travel back as values, and the
// first one found ends the work.
Refusal OddPeriodRefused(Input input, const char* named, double date) {
  return Refusal{
      input,
      named + FormatFullDate(date) + " sets an odd coupon period, which only the market's method prices",
      "market_only"};
}

// What only the market's method can price, refused under the estimate.
std::optional<Refusal> MarketOnly(const PricingRequest& request) {
  // Wanted figures are checked before the bond's terms, so a request that fails on both is refused
  // for the figures.
  if (auto refused = EstimateRefuses(request.Wanted)) return refused;
  const BondTerms& bond = request.Bond;
  if (bond.IssueDate) return OddPeriodRefused(Input::Issue, "the issue date ", *bond.IssueDate);
  if (bond.FirstCoupon)
    return OddPeriodRefused(Input::FirstCoupon, "the first coupon date ", *bond.FirstCoupon);
  if (bond.LastCoupon) return OddPeriodRefused(Input::LastCoupon, "the last coupon date ", *bond.LastCoupon);
  if (!bond.Calls.empty()) {
    return Refusal{Input::Calls,
                   "a call repays the bond early between its coupon dates too, which only the "
                   "market's method prices",
                   "market_only"};
  }
  // An exact comparison: a redemption of 100.01 is already refused.
  if (bond.Redemption != 100) {
    return Refusal{Input::Redemption,
                   "a redemption of " + FormatDisplay(bond.Redemption) +
                       " is not par: the estimate repays 100, only the market's method "
                       "repays another amount",
                   "market_only"};
  }
  return std::nullopt;
}

Result<Pricing> PriceByEstimate(const PricingRequest& request) {
  if (auto refused = MarketOnly(request)) return *std::move(refused);
  const BondTerms& bond = request.Bond;
  // MarketRate takes the quote whatever its kind. If the quote is a price, the solved rate
  // replaces it before Value is called.
  BondInputs inputs{.ParValue = bond.ParValue,
                    .CouponRate = bond.CouponRate,
                    .PaymentFrequency = bond.Frequency,
                    .MaturityDate = bond.MaturityDate,
                    .MarketRate = request.Given.Value,
                    .ValuationDate = request.ValuationDate};
  if (request.Given.Kind == QuoteKind::MarketRate)
    return Pricing{.Prices = Value(inputs), .MarketRate = inputs.MarketRate};
  Pricing pricing;
  const Result<long double> solved =
      SolveMarketRate(inputs, PriceKindOf(request.Given.Kind), request.Given.Value);
  if (!solved.Value) return solved.Refused;
  inputs.MarketRate = pricing.MarketRate = *solved.Value;
  // Value runs again at the solved rate only for the accrued interest; the prices are built around
  // the quote.
  pricing.Prices = AroundThePrice(request.Given, Value(inputs).AccruedInterest);
  return pricing;
}

// Why the market's method would price the bond without its coupon: frequency 0, a zero-coupon
// bond, with a coupon rate above 0.
std::optional<Refusal> DroppedCoupon(const BondTerms& bond) {
  // Frequency 0 with a coupon rate of 0 is a proper zero-coupon bond and passes.
  if (bond.Frequency != 0 || !(bond.CouponRate > 0)) return std::nullopt;
  return Refusal{Input::Frequency, "frequency 0 is a zero-coupon bond; a coupon needs 1, 2, 3, 4, 6 or 12",
                 "zero_coupon_with_coupon"};
}

Result<Pricing> PriceByMarket(const PricingRequest& request) {
  if (auto dropped = DroppedCoupon(request.Bond)) return *std::move(dropped);
  // The calls are priced apart from the payments to maturity, and stay in the request.
  const BondTerms& terms = request.Bond;
  const MarketBond bond{.Terms = {.ParValue = terms.ParValue,
                                  .CouponRate = terms.CouponRate,
                                  .Frequency = terms.Frequency,
                                  .MaturityDate = terms.MaturityDate,
                                  .Redemption = terms.Redemption,
                                  .IssueDate = terms.IssueDate,
                                  .FirstCoupon = terms.FirstCoupon,
                                  .LastCoupon = terms.LastCoupon},
                        .Basis = request.Choice.Basis,
                        .ValuationDate = request.ValuationDate};
  const Result<PaymentPlan> planned = PlanPayments(bond);
  if (!planned.Value) return planned.Refused;
  // A reference into planned, which must stay alive and unchanged until the function returns.
  const PaymentPlan& plan = *planned.Value;
  Pricing pricing;
  // Filled only when a market rate is given, so that its discount factors are reused for risk and
  // calls. The pricer keeps a reference to bond, so bond has to outlive it.
  std::optional<YieldPricer> atTheRate;
  if (request.Given.Kind == QuoteKind::MarketRate) {
    // Emplace returns the pricer it has just stored, so this line both prices the plan and keeps
    // the pricer for the steps below.
    Result<BondResults> priced = atTheRate.emplace(bond, plan, request.Given.Value).Price(plan);
    if (!priced.Value) return std::move(priced.Refused);
    pricing.Prices = *priced.Value;
    pricing.MarketRate = request.Given.Value;
  } else {
    Result<long double> solved =
        MarketYield(bond, plan, PriceKindOf(request.Given.Kind), request.Given.Value);
    if (!solved.Value) return std::move(solved.Refused);
    pricing.MarketRate = *solved.Value;
    // The plan's accrued interest is per 100: 1.25 on a par of 1000 is 12.5.
    pricing.Prices = AroundThePrice(request.Given, plan.Accrued * bond.Terms.ParValue / 100);
  }
  if (request.Wanted.Risk) {
    // After a price quote there is no pricer to share, so this overload builds one at the solved
    // rate.
    Result<RiskFigures> risk =
        atTheRate ? MarketRiskAt(bond, plan, *atTheRate) : MarketRiskAt(bond, plan, pricing.MarketRate);
    if (!risk.Value) return std::move(risk.Refused);
    pricing.Risk = *risk.Value;
  }
  // MarketRate is set by now in both branches, given or solved; the risk and cash flow steps must
  // stay after them.
  if (request.Wanted.CashFlows) pricing.CashFlows = DatedCashFlows(bond, plan, pricing.MarketRate);
  if (request.Wanted.CouponDates) pricing.Coupons = plan.Period;
  // A bond with calls gets its worst figures even when they were not asked for, and a bond without
  // calls gets them on request.
  if (request.Wanted.ToWorst || !terms.Calls.empty()) {
    // Reads the pricing filled so far, so prices and rate must be in place. The null pointer tells
    // it that no pricer exists.
    Result<ToWorst> worst =
        PriceToWorst(bond, terms.Calls, plan, request.Given, pricing, atTheRate ? &*atTheRate : nullptr);
    if (!worst.Value) return std::move(worst.Refused);
    pricing.Calls = std::move(worst.Value->Calls);
    pricing.Worst = worst.Value->Worst;
  }
  return pricing;
}

// Whether a security of the kind takes the input.
bool Takes(Security kind, Input input) {
  switch (kind) {
    case Security::Bond:
      return true;
    case Security::Discount:
      // No coupon, issue date or frequency here: this paper pays only its redemption.
      return input == Input::Par || input == Input::Maturity || input == Input::Quote ||
             input == Input::ValuationDate || input == Input::Basis || input == Input::Redemption ||
             input == Input::Security;
    case Security::AtMaturity:
      // Redemption is left out because PriceAtMaturity repays 100 plus interest, whatever the
      // terms hold.
      return input == Input::Par || input == Input::Coupon || input == Input::Maturity ||
             input == Input::Quote || input == Input::ValuationDate || input == Input::Basis ||
             input == Input::Issue || input == Input::Security;
  }
  return false;
}

// An input in a sentence, for those some kind of security has no place for.
std::string_view Named(Input input) {
  switch (input) {
    case Input::Coupon:
      return "coupon";
    case Input::Frequency:
      return "coupon frequency";
    case Input::Method:
      return "pricing method";
    case Input::Issue:
      return "issue date";
    case Input::FirstCoupon:
      return "first coupon date";
    case Input::LastCoupon:
      return "last coupon date";
    case Input::Redemption:
      return "redemption other than par";
    case Input::Calls:
      return "calls";
    // Par, maturity, quote, valuation date, basis and security are taken by every kind, so
    // ForeignInput returns before it needs a name for them.
    default:
      return "such input";
  }
}

// The terms of a request that belong to another kind of security than its own.
std::optional<Refusal> ForeignTerms(const PricingRequest& request) {
  const BondTerms& terms = request.Bond;
  // Takes accepts every input for a bond, so only its quote can be foreign.
  if (terms.Kind == Security::Bond) return ForeignQuote(terms.Kind, request.Given.Kind);
  // An input counts as given when it differs from its neutral value, so a coupon of 0 or a
  // redemption of 100 passes for any kind. The order of the rows decides which input is named when
  // several are foreign.
  const std::pair<Input, bool> given[] = {{Input::Coupon, terms.CouponRate != 0},
                                          {Input::Frequency, terms.Frequency != 0},
                                          {Input::Issue, terms.IssueDate.has_value()},
                                          {Input::FirstCoupon, terms.FirstCoupon.has_value()},
                                          {Input::LastCoupon, terms.LastCoupon.has_value()},
                                          {Input::Redemption, terms.Redemption != 100},
                                          {Input::Calls, !terms.Calls.empty()}};
  for (const auto& [input, present] : given) {
    if (!present) continue;
    // Being present is not yet a fault: a redemption of 102 is fine for discount paper, and a
    // coupon for a note that pays at maturity.
    if (auto foreign = ForeignInput(terms.Kind, input)) return foreign;
  }
  if (auto foreign = ForeignQuote(terms.Kind, request.Given.Kind)) return foreign;
  return ForeignFigures(terms.Kind, request.Wanted);
}

}  // namespace

// Reports the first figure in this order when several are wanted. MarketOnly calls it, so the
// estimate's path cannot go on with any of the four set.
std::optional<Refusal> EstimateRefuses(const WantedFigures& wanted) {
  if (wanted.Risk)
    return Refusal{Input::Method, "the estimate gives no duration or convexity", "estimate_gives_no_risk"};
  if (wanted.CashFlows)
    return Refusal{Input::Method, "the estimate knows no coupon dates, so it gives no cash flows",
                   "estimate_gives_no_cash_flows"};
  if (wanted.CouponDates)
    return Refusal{Input::Method, "the estimate knows no coupon dates", "estimate_gives_no_coupon_dates"};
  if (wanted.ToWorst)
    return Refusal{Input::Method, "the estimate knows no coupon dates, so it prices no calls",
                   "estimate_gives_no_calls"};
  return std::nullopt;
}

// Empty when the kind takes the input. Otherwise the message lists the other kinds in Securities
// that do, so a new row or a change in Takes alters the wording without an edit here.
std::optional<Refusal> ForeignInput(Security kind, Input input) {
  if (Takes(kind, input)) return std::nullopt;
  std::string owners;
  int count = 0;
  for (const SecurityRow& row : Securities) {
    if (row.Kind == kind || !Takes(row.Kind, input)) continue;
    // The count picks both the joining word and the verb. A frequency has one owner, the bond, and
    // reads "has"; an issue date belongs to bonds and at-maturity notes and reads "have".
    owners += (count++ == 0 ? "" : " and ") + std::string(row.Described);
  }
  return Refusal{input,
                 std::string(RowOf(kind).Described) + " has no " + std::string(Named(input)) + ", which " +
                     owners + (count == 1 ? " has" : " have"),
                 "not_of_this_security"};
}

// The pricing functions lean on this check. Discount paper is left with a discount rate or a clean
// price, so PriceDiscountPaper may treat whatever is not a discount rate as a clean price; the
// other kinds never see a discount rate and treat whatever is not a market rate as a price.
std::optional<Refusal> ForeignQuote(Security kind, QuoteKind quote) {
  if (kind == Security::Discount && quote == QuoteKind::MarketRate) {
    return Refusal{Input::Quote,
                   "discount paper is priced from its discount rate or its clean price, not a "
                   "market rate",
                   "wrong_quote"};
  }
  if (kind == Security::Discount && quote == QuoteKind::DirtyPrice)
    return Refusal{Input::Quote, "discount paper accrues no interest: give its clean price", "wrong_quote"};
  if (kind != Security::Discount && quote == QuoteKind::DiscountRate) {
    return Refusal{Input::Quote,
                   std::string(RowOf(kind).Described) +
                       " is priced from a market rate or a price; a discount rate prices discount paper",
                   "wrong_quote"};
  }
  return std::nullopt;
}

// One refusal covers all four figures, since each of them rests on coupon periods.
std::optional<Refusal> ForeignFigures(Security kind, const WantedFigures& wanted) {
  if (kind == Security::Bond || !(wanted.Risk || wanted.CashFlows || wanted.CouponDates || wanted.ToWorst))
    return std::nullopt;
  return Refusal{Input::Security,
                 std::string(RowOf(kind).Described) +
                     " has no coupon periods, so no duration, convexity, coupon dates, cash "
                     "flows or calls: they are a bond's",
                 "no_coupon_periods"};
}

Result<Pricing> PriceBond(const PricingRequest& request) {
  // Has to run before the dispatch: the functions below do not check again for terms or quotes of
  // another kind.
  if (auto foreign = ForeignTerms(request)) return *std::move(foreign);
  switch (request.Bond.Kind) {
    case Security::Discount:
      return PriceDiscountPaper(request);
    case Security::AtMaturity:
      return PriceAtMaturity(request);
    case Security::Bond:
      break;
  }
  // Only bonds get here, so the method matters for them alone; the other kinds have one way of
  // pricing each.
  return request.Choice.Method == PricingMethod::Market ? PriceByMarket(request) : PriceByEstimate(request);
}

}  // namespace parvion
