// SPDX-License-Identifier: MIT
#include "BondRequest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>

#include "DateInput.h"
#include "DateText.h"
#include "MarketConvention.h"
#include "MessageText.h"
#include "NumberText.h"
#include "PlainDecimal.h"
#include "RateSolver.h"

namespace parvion {

namespace {

// A reading that failed says why; the caller knows which field it was.
struct Reading {
  // Meaningful only while Failure is empty: a failed reading holds 0 or the number that was out of
  // range.
  long double Value = 0;
  // Empty on success. Callers test this and not Value, because 0 is a good reading too.
  std::string Failure;
};

// The window reads ".", "e5" and "+.e+7" as 0; here a number needs a digit before its exponent.
bool HasMantissaDigit(std::string_view text) {
  // Whichever comes first decides, a digit or the exponent letter: "+.5e3" passes at the 5, while
  // "e5" fails at the e although a digit follows it.
  for (const char c : text) {
    if (c >= '0' && c <= '9') return true;
    if (c == 'e' || c == 'E') return false;
  }
  return false;
}

// Tries the plain reader first and the general one only when that declines. The empty text is
// refused ahead of both, so that a missing value gets its own message.
Reading ReadReal(std::string_view text) {
  if (text.empty()) return {0, "no value given"};
  // Most fields of a file are plain decimals, which need none of the general reader's work.
  if (const std::optional<long double> plain = ReadPlainDecimal(text)) return {*plain, {}};
  const RealParse parsed = ParseReal(text);
  if (parsed.ErrorPos != 0 || !HasMantissaDigit(text)) return {0, Quoted(text) + " is not a number"};
  return {parsed.Value, {}};
}

// Both ends belong to the range, so 0 and 100 pass "0 to 100". The range text goes only into the
// message and must be kept in step with the two bounds by hand.
Reading ReadRealWithin(std::string_view text, long double lowest, long double highest, const char* range) {
  Reading reading = ReadReal(text);
  // A failure from ReadReal is kept as it is. The test is written as "not within" because every
  // comparison with a NaN is false: this form refuses a NaN, where "below or above" would let it
  // through.
  if (reading.Failure.empty() && !(reading.Value >= lowest && reading.Value <= highest)) {
    reading.Failure = Quoted(text) + " is outside " + range;
  }
  return reading;
}

// Everything but the field and the reason keeps its default, so a refusal carries no prices, rate
// or risk figures. Failed being set is what tells a refusal from a result.
Answer Failure(Field field, std::string reason) {
  Answer answer;
  answer.Failed = field;
  answer.Reason = std::move(reason);
  return answer;
}

// Large but readable inputs can overflow to infinity on the way to a price; one such figure is
// enough to refuse the whole answer.
bool AllFinite(const BondResults& r) {
  return std::isfinite(r.CleanPrice) && std::isfinite(r.AccruedInterest) && std::isfinite(r.DirtyPrice);
}

// Translates the input the market's method blames into the request's own field, so that the
// refusal can name the option or column it came from.
Field FieldOf(MarketInput input) {
  switch (input) {
    case MarketInput::Frequency:
      return Field::Frequency;
    case MarketInput::Basis:
      return Field::Basis;
    case MarketInput::Maturity:
      return Field::Maturity;
    case MarketInput::Redemption:
      return Field::Redemption;
    case MarketInput::Issue:
      return Field::Issue;
    case MarketInput::FirstCoupon:
      return Field::FirstCoupon;
    case MarketInput::LastCoupon:
      return Field::LastCoupon;
    // Leaves the switch for the return below it. With no default label, a compiler that checks
    // switches over enums can point out an input added later.
    case MarketInput::Quote:
      break;
  }
  return Field::Quote;
}

// The bond by the market's method: its prices at the rate given, or the rate for the price given
// (a price no rate gives is an answer about the bond, as under the estimate), and its risk
// figures at that rate when they are asked for.
Answer EvaluateByMarket(const MarketBond& market, Quote quote, long double given, bool risk,
                        std::string_view quoteText) {
  // Asked before any pricing. An empty text means that no coupon is dropped; otherwise the text is
  // the reason, and the frequency is blamed for it.
  if (const std::string dropped = DroppedCoupon(market); !dropped.empty())
    return Failure(Field::Frequency, dropped);
  Answer answer;
  // The rate the risk figures are taken at. It is the given number when the quote is a rate; when
  // the quote is a price, the given number is that price, and the solved rate must replace it
  // before the risk step.
  long double rate = given;
  if (quote == Quote::MarketRate) {
    const MarketOutcome<MarketPrices> priced = MarketPrice(market, given);
    if (!priced.Value) return Failure(FieldOf(priced.Failed), priced.Failure);
    answer.Prices =
        BondResults{priced.Value->CleanPrice, priced.Value->AccruedInterest, priced.Value->DirtyPrice};
    if (!AllFinite(answer.Prices)) {
      return Failure(Field::Quote, "the prices at " + Quoted(quoteText) + " are too large to print");
    }
  } else {
    // Only the two kinds of price are left here, so whatever is not clean is dirty.
    const MarketOutcome<long double> solved =
        MarketYield(market, quote == Quote::CleanPrice ? PriceKind::Clean : PriceKind::Dirty, given);
    if (!solved.Value) {
      answer = Failure(FieldOf(solved.Failed), solved.Failure);
      // Set after Failure, which builds a fresh answer and would clear it. Only a failure over the
      // quote means that no rate gives the price: one over the frequency, say, leaves this false.
      answer.NoRateGives = solved.Failed == MarketInput::Quote;
      return answer;
    }
    answer.MarketRate = rate = *solved.Value;
  }
  // Comes last because it needs the final rate. A failure here replaces the whole answer, prices
  // or solved rate included.
  if (risk) {
    const MarketOutcome<MarketRisk> figures = MarketRiskAt(market, rate);
    if (!figures.Value) return Failure(FieldOf(figures.Failed), figures.Failure);
    answer.Risk =
        RiskFigures{figures.Value->Duration, figures.Value->ModifiedDuration, figures.Value->Convexity};
    // Checked on their own: finite prices do not prove that these figures are finite.
    if (!std::isfinite(answer.Risk.Duration) || !std::isfinite(answer.Risk.ModifiedDuration) ||
        !std::isfinite(answer.Risk.Convexity)) {
      return Failure(Field::Quote,
                     "the duration and convexity at " + Quoted(quoteText) + " are too large to print");
    }
  }
  return answer;
}

// The terms only the market's method reads, each optional.
struct MarketTerms {
  std::optional<double> Issue;
  std::optional<double> FirstCoupon;
  std::optional<double> LastCoupon;
  // Per 100 of par. Left unset when the text is empty, and Evaluate then puts 100 in its place.
  std::optional<long double> Redemption;
};

// Reads the odd-period dates and the redemption, and refuses them where the estimate would
// ignore them: it knows no coupon dates and repays par.
std::optional<Answer> ReadMarketTerms(const BondTexts& texts, int currentYear, bool byMarket,
                                      MarketTerms& terms) {
  // The order here decides which date is reported when several are wrong: issue, then first
  // coupon, then last coupon.
  const std::pair<std::string_view, Field> dates[] = {{texts.Issue, Field::Issue},
                                                      {texts.FirstCoupon, Field::FirstCoupon},
                                                      {texts.LastCoupon, Field::LastCoupon}};
  for (const auto& [text, field] : dates) {
    if (text.empty()) continue;
    // Tested before the date is read, so that under the estimate even an unreadable date is
    // refused for the method and not for its spelling.
    if (!byMarket) {
      return Failure(field,
                     Quoted(text) + " sets an odd coupon period, which only the market's method prices");
    }
    const auto date = ReadDate(text, currentYear);
    if (!date) return Failure(field, Quoted(text) + " is not a valid date");
    (field == Field::Issue         ? terms.Issue
     : field == Field::FirstCoupon ? terms.FirstCoupon
                                   : terms.LastCoupon) = *date;
  }
  if (!texts.Redemption.empty()) {
    const Reading redemption = ReadReal(texts.Redemption);
    if (!redemption.Failure.empty()) return Failure(Field::Redemption, redemption.Failure);
    // The number is compared, not the text, so the estimate accepts "100" and "1e2" alike: both
    // ask for what it repays anyway.
    if (!byMarket && redemption.Value != 100) {
      return Failure(Field::Redemption, Quoted(texts.Redemption) +
                                            " is not par: the estimate repays 100, only the market's method "
                                            "repays another amount");
    }
    terms.Redemption = redemption.Value;
  }
  // No value means nothing was refused, and terms then holds whatever was given.
  return std::nullopt;
}

}  // namespace

// In any case, as the header's names are read.
MethodReading ReadMethod(std::string_view text) {
  // The four-iterator form of std::equal compares lengths too, so "mark" is not "market". Only the
  // user's text is lowered, so the names passed in must be lower case. The cast is needed because
  // tolower is undefined for a negative char.
  const auto is = [text](std::string_view name) {
    return std::equal(text.begin(), text.end(), name.begin(), name.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  };
  if (is("estimate")) return {PricingMethod::Estimate, {}};
  if (is("market")) return {PricingMethod::Market, {}};
  return {std::nullopt, Quoted(text) + " is not a method: estimate or market"};
}

// Tells two mistakes apart: "x" is not a whole number, while "5" is one but names no basis and
// gets the list of those that exist.
BasisReading ReadBasis(std::string_view text) {
  const IntegerParse parsed = ParseInteger(text);
  if (text.empty() || parsed.ErrorPos != 0) return {std::nullopt, Quoted(text) + " is not a whole number"};
  if (parsed.Value < 0 || parsed.Value > 4) {
    return {std::nullopt, Quoted(text) +
                              " is not a basis: 0 US 30/360, 1 actual/actual, 2 actual/360, 3 actual/365, 4 "
                              "European 30/360"};
  }
  return {parsed.Value, {}};
}

// Stops at the first text that fails, so a bond with a bad coupon and a bad maturity is refused
// for the coupon. The method and basis are read first because they decide what the later texts may
// hold.
Answer Evaluate(const BondTexts& texts, Quote quote, const RunDates& dates, const MethodChoice& choice) {
  // A copy, so that a bond's own method or basis holds for that bond alone and the run's choice
  // stays as it was for the next.
  MethodChoice chosen = choice;
  if (!texts.Method.empty()) {
    const MethodReading method = ReadMethod(texts.Method);
    if (!method.Value) return Failure(Field::Method, method.Failure);
    chosen.Method = *method.Value;
  }
  if (!texts.Basis.empty()) {
    const BasisReading basis = ReadBasis(texts.Basis);
    if (!basis.Value) return Failure(Field::Basis, basis.Failure);
    chosen.Basis = *basis.Value;
  }
  const bool byMarket = chosen.Method == PricingMethod::Market;
  if (chosen.Risk && !byMarket) {
    return Failure(Field::Method,
                   Quoted(texts.Method) + " gives no duration or convexity, which --risk asks for");
  }

  BondInputs bond{};

  Reading par = ReadReal(texts.Par);
  // Stored as a failure of the reading, so that both kinds of bad par leave by the one return
  // below. A par of 0 is accepted.
  if (par.Failure.empty() && par.Value < 0) par.Failure = Quoted(texts.Par) + " is negative";
  if (!par.Failure.empty()) return Failure(Field::Par, par.Failure);
  bond.ParValue = par.Value;

  const Reading coupon = ReadRealWithin(texts.Coupon, 0, 100, "0 to 100");
  if (!coupon.Failure.empty()) return Failure(Field::Coupon, coupon.Failure);
  bond.CouponRate = coupon.Value;

  // Tested apart from the parse, so that a missing frequency is reported as missing and not as a
  // bad number.
  if (texts.Frequency.empty()) return Failure(Field::Frequency, "no value given");
  const IntegerParse frequency = ParseInteger(texts.Frequency);
  if (frequency.ErrorPos != 0)
    return Failure(Field::Frequency, Quoted(texts.Frequency) + " is not a whole number");
  if (frequency.Value < 0 || frequency.Value > 12) {
    return Failure(Field::Frequency, Quoted(texts.Frequency) + " is outside 0 to 12");
  }
  bond.PaymentFrequency = frequency.Value;

  if (texts.Maturity.empty()) return Failure(Field::Maturity, "no value given");
  const auto maturity = ReadDate(texts.Maturity, dates.CurrentYear);
  if (!maturity) return Failure(Field::Maturity, Quoted(texts.Maturity) + " is not a valid date");
  bond.MaturityDate = *maturity;

  // The run's date stands unless the bond gives its own. It must be settled before the maturity is
  // compared with it further down.
  bond.ValuationDate = dates.ValuationDate;
  if (!texts.AsOf.empty()) {
    const auto asOf = ReadDate(texts.AsOf, dates.CurrentYear);
    if (!asOf) return Failure(Field::AsOf, Quoted(texts.AsOf) + " is not a valid date");
    bond.ValuationDate = *asOf;
  }

  // The market's method prices at any rate it can discount by, negative ones among them.
  const Reading given = quote == Quote::MarketRate && !byMarket
                            ? ReadRealWithin(texts.Quote, 0, 100, "0 to 100")
                            : ReadReal(texts.Quote);
  if (!given.Failure.empty()) return Failure(Field::Quote, given.Failure);

  MarketTerms terms;
  if (auto refused = ReadMarketTerms(texts, dates.CurrentYear, byMarket, terms)) return *refused;

  // Strictly before: a maturity on the valuation date passes here, and only the market's method
  // refuses it below.
  if (bond.MaturityDate < bond.ValuationDate) {
    // Four-digit years show the century that a two-digit year was given.
    return Failure(Field::Maturity, Quoted(texts.Maturity) + " is " + FormatFullDate(bond.MaturityDate) +
                                        ", before the valuation date " + FormatFullDate(bond.ValuationDate));
  }
  if (byMarket) {
    // The estimate prices a bond on its last day; the market's method has no coupon period left then.
    if (bond.MaturityDate == bond.ValuationDate) {
      return Failure(Field::Maturity,
                     Quoted(texts.Maturity) + " is " + FormatFullDate(bond.MaturityDate) +
                         ", the valuation date: the market's method needs a maturity after it");
    }
    // Filled by position, so the order must follow the members of MarketBond. Both rates go in as
    // percentages, exactly as read.
    const MarketBond market{
        bond.ParValue,     bond.CouponRate,    bond.PaymentFrequency,          chosen.Basis,
        bond.MaturityDate, bond.ValuationDate, terms.Redemption.value_or(100), terms.Issue,
        terms.FirstCoupon, terms.LastCoupon};
    return EvaluateByMarket(market, quote, given.Value, chosen.Risk, texts.Quote);
  }

  Answer answer;
  if (quote == Quote::MarketRate) {
    // The rate is an input of the estimate and has to be in the bond before Value is called; when
    // solving, it is left at 0 and the solver gets the price instead.
    bond.MarketRate = given.Value;
    answer.Prices = Value(bond);
    // Only a par near the top of the extended range gets here.
    if (!AllFinite(answer.Prices)) return Failure(Field::Par, Quoted(texts.Par) + " is too large to price");
    return answer;
  }
  const RateSolution solution =
      SolveMarketRate(bond, quote == Quote::CleanPrice ? PriceKind::Clean : PriceKind::Dirty, given.Value);
  if (!solution.MarketRate) {
    answer = Failure(Field::Quote, solution.Failure);
    // A failed solve under the estimate always counts as a price no rate gives, since the bond's
    // other inputs have passed their checks by now.
    answer.NoRateGives = true;
    return answer;
  }
  answer.MarketRate = *solution.MarketRate;
  return answer;
}

}  // namespace parvion
