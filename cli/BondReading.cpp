// SPDX-License-Identifier: MIT
#include "BondReading.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "DateText.h"
#include "DayBasis.h"
#include "InputReading.h"
#include "MessageText.h"
#include "NumberText.h"

namespace parvion {

namespace {

// The method and basis a bond's texts name over the run's.
std::optional<Refusal> ReadChoice(const BondTexts& texts, PricingChoice& choice) {
  if (const std::string_view method = texts[IndexOf(Input::Method)]; !method.empty()) {
    const std::optional<PricingMethod> read = ReadMethod(method);
    if (!read) return UnknownMethod(method);
    choice.Method = *read;
  }
  if (const std::string_view basis = texts[IndexOf(Input::Basis)]; !basis.empty()) {
    const std::optional<DayBasis> read = ReadDayBasis(basis);
    if (!read) return UnknownBasis(basis);
    choice.Basis = *read;
  }
  return std::nullopt;
}

std::optional<Refusal> ReadTerms(const BondTexts& texts, int currentYear, BondTerms& bond) {
  const auto text = [&texts](Input input) { return texts[IndexOf(input)]; };
  Result<long double> par = ReadNonNegative(Input::Par, text(Input::Par));
  if (!par.Value) return std::move(par.Refused);
  bond.ParValue = *par.Value;

  Result<long double> coupon = ReadRealWithin(Input::Coupon, text(Input::Coupon), 0, 100);
  if (!coupon.Value) return std::move(coupon.Refused);
  bond.CouponRate = *coupon.Value;

  Result<int> frequency = ReadWholeWithin(Input::Frequency, text(Input::Frequency), 0, 12);
  if (!frequency.Value) return std::move(frequency.Refused);
  bond.Frequency = *frequency.Value;

  Result<double> maturity = ReadDateOf(Input::Maturity, text(Input::Maturity), currentYear);
  if (!maturity.Value) return std::move(maturity.Refused);
  bond.MaturityDate = *maturity.Value;
  return std::nullopt;
}

// The odd-period dates and the redemption, each optional.
std::optional<Refusal> ReadOddTerms(const BondTexts& texts, int currentYear, BondTerms& bond) {
  for (const auto& [input, date] :
       {std::pair{Input::Issue, &bond.IssueDate}, std::pair{Input::FirstCoupon, &bond.FirstCoupon},
        std::pair{Input::LastCoupon, &bond.LastCoupon}}) {
    const std::string_view text = texts[IndexOf(input)];
    if (text.empty()) continue;
    Result<double> read = ReadDateOf(input, text, currentYear);
    if (!read.Value) return std::move(read.Refused);
    *date = *read.Value;
  }
  if (const std::string_view text = texts[IndexOf(Input::Redemption)]; !text.empty()) {
    Result<long double> redemption = ReadReal(Input::Redemption, text);
    if (!redemption.Value) return std::move(redemption.Refused);
    bond.Redemption = *redemption.Value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PricingMethod> ReadMethod(std::string_view text) {
  const auto is = [text](std::string_view name) {
    return std::equal(text.begin(), text.end(), name.begin(), name.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  };
  if (is("estimate")) return PricingMethod::Estimate;
  if (is("market")) return PricingMethod::Market;
  return std::nullopt;
}

Refusal UnknownMethod(std::string_view text) {
  return Refusal{Input::Method, Quoted(text) + " is not a method: estimate or market"};
}

Refusal UnknownBasis(std::string_view text) {
  const IntegerParse whole = ParseInteger(text);
  if (text.empty() || whole.ErrorPos != 0)
    return Refusal{Input::Basis, Quoted(text) + " is not a whole number"};
  return Refusal{Input::Basis, Quoted(text) + " is not a basis: " + DayBasisList()};
}

Result<PricingRequest> ReadRequest(const BondTexts& texts, QuoteKind quote, const RunDates& dates,
                                   const RunChoice& run) {
  PricingRequest request{.Bond = {},
                         .Given = {.Kind = quote},
                         .Choice = run.Pricing,
                         .ValuationDate = dates.ValuationDate,
                         .Wanted = run.Wanted};
  if (auto refused = ReadChoice(texts, request.Choice)) return *std::move(refused);
  if (auto refused = ReadTerms(texts, dates.CurrentYear, request.Bond)) return *std::move(refused);
  if (const std::string_view asOf = texts[IndexOf(Input::ValuationDate)]; !asOf.empty()) {
    Result<double> date = ReadDateOf(Input::ValuationDate, asOf, dates.CurrentYear);
    if (!date.Value) return std::move(date.Refused);
    request.ValuationDate = *date.Value;
  }
  // The market's method prices at any rate it can discount by, negative ones among them.
  const std::string_view given = texts[IndexOf(Input::Quote)];
  Result<long double> value =
      quote == QuoteKind::MarketRate && request.Choice.Method == PricingMethod::Estimate
          ? ReadRealWithin(Input::Quote, given, 0, 100)
          : ReadReal(Input::Quote, given);
  if (!value.Value) return std::move(value.Refused);
  request.Given.Value = *value.Value;
  if (auto refused = ReadOddTerms(texts, dates.CurrentYear, request.Bond)) return *std::move(refused);
  if (request.Bond.MaturityDate < request.ValuationDate) {
    // Four-digit years show the century that a two-digit year was given.
    return Refusal{Input::Maturity, Quoted(texts[IndexOf(Input::Maturity)]) + " is " +
                                        FormatFullDate(request.Bond.MaturityDate) +
                                        ", before the valuation date " +
                                        FormatFullDate(request.ValuationDate)};
  }
  return request;
}

}  // namespace parvion
