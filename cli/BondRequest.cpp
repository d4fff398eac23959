#include "BondRequest.h"

#include <cmath>

#include "DateInput.h"
#include "DateText.h"
#include "MessageText.h"
#include "NumberText.h"
#include "RateSolver.h"

namespace parvion {

namespace {

// A reading that failed says why; the caller knows which field it was.
struct Reading {
  long double Value = 0;
  std::string Failure;
};

// The window reads ".", "e5" and "+.e+7" as 0; here a number needs a digit before its exponent.
bool HasMantissaDigit(std::string_view text) {
  for (const char c : text) {
    if (c >= '0' && c <= '9') return true;
    if (c == 'e' || c == 'E') return false;
  }
  return false;
}

Reading ReadReal(std::string_view text) {
  if (text.empty()) return {0, "no value given"};
  const RealParse parsed = ParseReal(text);
  if (parsed.ErrorPos != 0 || !HasMantissaDigit(text)) return {0, Quoted(text) + " is not a number"};
  return {parsed.Value, {}};
}

Reading ReadRealWithin(std::string_view text, long double lowest, long double highest, const char* range) {
  Reading reading = ReadReal(text);
  if (reading.Failure.empty() && !(reading.Value >= lowest && reading.Value <= highest)) {
    reading.Failure = Quoted(text) + " is outside " + range;
  }
  return reading;
}

Answer Failure(Field field, std::string reason) {
  Answer answer;
  answer.Failed = field;
  answer.Reason = std::move(reason);
  return answer;
}

bool AllFinite(const BondResults& r) {
  return std::isfinite(r.CleanPrice) && std::isfinite(r.AccruedInterest) && std::isfinite(r.DirtyPrice);
}

}  // namespace

Answer Evaluate(const BondTexts& texts, Quote quote, const RunDates& dates) {
  BondInputs bond{};

  Reading par = ReadReal(texts.Par);
  if (par.Failure.empty() && par.Value < 0) par.Failure = Quoted(texts.Par) + " is negative";
  if (!par.Failure.empty()) return Failure(Field::Par, par.Failure);
  bond.ParValue = par.Value;

  const Reading coupon = ReadRealWithin(texts.Coupon, 0, 100, "0 to 100");
  if (!coupon.Failure.empty()) return Failure(Field::Coupon, coupon.Failure);
  bond.CouponRate = coupon.Value;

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

  bond.ValuationDate = dates.ValuationDate;
  if (!texts.AsOf.empty()) {
    const auto asOf = ReadDate(texts.AsOf, dates.CurrentYear);
    if (!asOf) return Failure(Field::AsOf, Quoted(texts.AsOf) + " is not a valid date");
    bond.ValuationDate = *asOf;
  }

  const Reading given =
      quote == Quote::MarketRate ? ReadRealWithin(texts.Quote, 0, 100, "0 to 100") : ReadReal(texts.Quote);
  if (!given.Failure.empty()) return Failure(Field::Quote, given.Failure);

  if (bond.MaturityDate < bond.ValuationDate) {
    // Four-digit years show the century that a two-digit year was given.
    return Failure(Field::Maturity, Quoted(texts.Maturity) + " is " + FormatFullDate(bond.MaturityDate) +
                                        ", before the valuation date " + FormatFullDate(bond.ValuationDate));
  }

  Answer answer;
  if (quote == Quote::MarketRate) {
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
    answer.NoRateGives = true;
    return answer;
  }
  answer.MarketRate = *solution.MarketRate;
  return answer;
}

}  // namespace parvion
