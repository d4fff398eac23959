// SPDX-License-Identifier: MIT
#include "BondReading.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "DateText.h"
#include "DayBasis.h"
#include "InputReading.h"
#include "MessageText.h"
#include "NumberText.h"

namespace parvion {

namespace {

// How a bond's dates read a two-digit or missing year: around its valuation date's year where that
// is given, else around the clock's.
struct YearRule {
  int YearAround;  // as RunDates has it, or the row's as_of's year
  std::optional<double> Read(std::string_view text) const { return ReadDate(text, YearAround); }
};

Result<double> ReadDateOf(Input input, std::string_view text, const YearRule& years) {
  if (const std::optional<double> date = years.Read(text)) return *date;
  return Refusal{input, Quoted(text) + " is not a valid date", "not_a_date"};
}

// The method and basis a bond's texts name over the run's; only a bond reads a method.
std::optional<Refusal> ReadChoice(const BondTexts& texts, Security kind, PricingChoice& choice) {
  if (const std::string_view method = texts[IndexOf(Input::Method)];
      !method.empty() && kind == Security::Bond) {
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

std::optional<Refusal> ReadTerms(const BondTexts& texts, const YearRule& years, BondTerms& bond) {
  const auto text = [&texts](Input input) { return texts[IndexOf(input)]; };
  Result<long double> par = ReadNonNegative(Input::Par, text(Input::Par));
  if (!par.Value) return std::move(par.Refused);
  bond.ParValue = *par.Value;

  // Discount paper has no coupon, and only a bond a frequency: a text for them was refused.
  if (bond.Kind != Security::Discount) {
    Result<long double> coupon = ReadRealWithin(Input::Coupon, text(Input::Coupon), 0, 100);
    if (!coupon.Value) return std::move(coupon.Refused);
    bond.CouponRate = *coupon.Value;
  }

  if (bond.Kind == Security::Bond) {
    Result<int> frequency = ReadWholeWithin(Input::Frequency, text(Input::Frequency), 0, 12);
    if (!frequency.Value) return std::move(frequency.Refused);
    bond.Frequency = *frequency.Value;
  }

  if (text(Input::Maturity).empty()) return Refusal{Input::Maturity, "no value given", "no_value"};
  Result<double> maturity = ReadDateOf(Input::Maturity, text(Input::Maturity), years);
  if (!maturity.Value) return std::move(maturity.Refused);
  bond.MaturityDate = *maturity.Value;
  return std::nullopt;
}

// Calls as DATE@PRICE, separated by ';'.
Result<std::vector<Call>> ReadCalls(std::string_view text, const YearRule& years) {
  std::vector<Call> calls;
  calls.reserve(text.size() / 8 + 1);  // no call is written in fewer than 8 characters: 1/1/30@1
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(';', at), text.size());
    const std::string_view call = text.substr(at, end - at);
    const std::size_t mark = call.find('@');
    if (mark == std::string_view::npos || mark + 1 == call.size())
      return Refusal{Input::Calls, Quoted(call) + " is not DATE@PRICE", "not_date_at_price"};
    Result<double> date = ReadDateOf(Input::Calls, call.substr(0, mark), years);
    if (!date.Value) return std::move(date.Refused);
    Result<long double> price = ReadReal(Input::Calls, call.substr(mark + 1));
    if (!price.Value) return std::move(price.Refused);
    calls.push_back(Call{*date.Value, *price.Value});
    at = end + 1;
  }
  return calls;
}

// The odd-period dates and the redemption, each optional.
std::optional<Refusal> ReadOddTerms(const BondTexts& texts, const YearRule& years, BondTerms& bond) {
  for (const auto& [input, date] :
       {std::pair{Input::Issue, &bond.IssueDate}, std::pair{Input::FirstCoupon, &bond.FirstCoupon},
        std::pair{Input::LastCoupon, &bond.LastCoupon}}) {
    const std::string_view text = texts[IndexOf(input)];
    if (text.empty()) continue;
    Result<double> read = ReadDateOf(input, text, years);
    if (!read.Value) return std::move(read.Refused);
    *date = *read.Value;
  }
  if (const std::string_view text = texts[IndexOf(Input::Redemption)]; !text.empty()) {
    Result<long double> redemption = ReadReal(Input::Redemption, text);
    if (!redemption.Value) return std::move(redemption.Refused);
    bond.Redemption = *redemption.Value;
  }
  if (const std::string_view text = texts[IndexOf(Input::Calls)]; !text.empty()) {
    Result<std::vector<Call>> calls = ReadCalls(text, years);
    if (!calls.Value) return std::move(calls.Refused);
    bond.Calls = *std::move(calls.Value);
  }
  return std::nullopt;
}

// The first text given that belongs to another kind of security; a method, which a file may name
// for all its rows, aside.
std::optional<Refusal> ForeignText(const BondTexts& texts, Security kind) {
  if (kind == Security::Bond) return std::nullopt;  // a bond takes every input
  for (std::size_t i = 0; i < InputCount; ++i) {
    const auto input = static_cast<Input>(i);
    if (texts[i].empty() || input == Input::Method) continue;
    if (auto foreign = ForeignInput(kind, input)) return foreign;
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
  return Refusal{Input::Method, Quoted(text) + " is not a method: estimate or market", "not_a_method"};
}

std::optional<Security> ReadSecurity(std::string_view text) {
  for (const SecurityRow& row : Securities) {
    if (std::equal(text.begin(), text.end(), row.Name.begin(), row.Name.end(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return row.Kind;
  }
  return std::nullopt;
}

Refusal UnknownSecurity(std::string_view text) {
  return Refusal{Input::Security, Quoted(text) + " is not a security: bond, discount or at-maturity",
                 "not_a_security"};
}

Result<Security> SecurityOf(const BondTexts& texts, const RunChoice& run) {
  const std::string_view text = texts[IndexOf(Input::Security)];
  if (text.empty()) return run.Kind;
  if (const std::optional<Security> kind = ReadSecurity(text)) return *kind;
  return UnknownSecurity(text);
}

Refusal UnknownBasis(std::string_view text) {
  const IntegerParse whole = ParseInteger(text);
  if (text.empty() || whole.ErrorPos != 0)
    return Refusal{Input::Basis, Quoted(text) + " is not a whole number", "not_a_whole_number"};
  return Refusal{Input::Basis, Quoted(text) + " is not a basis: " + DayBasisList(), "not_a_basis"};
}

Result<PricingRequest> ReadRequest(const BondTexts& texts, QuoteKind quote, const RunDates& dates,
                                   const RunChoice& run) {
  PricingRequest request{.Bond = {},
                         .Given = {.Kind = quote},
                         .Choice = run.Pricing,
                         .ValuationDate = dates.ValuationDate,
                         .Wanted = run.Wanted};
  const Result<Security> kind = SecurityOf(texts, run);
  if (!kind.Value) return kind.Refused;
  request.Bond.Kind = *kind.Value;
  if (auto foreign = ForeignText(texts, *kind.Value)) return *std::move(foreign);
  if (auto refused = ReadChoice(texts, *kind.Value, request.Choice)) return *std::move(refused);
  // The row's own valuation date first, around the run's, as the year of its other dates follows it;
  // its fault is said where it was before the terms' faults were.
  const YearRule runYears{dates.YearAround};
  const std::string_view asOf = texts[IndexOf(Input::ValuationDate)];
  Result<double> rowDate =
      asOf.empty() ? Result<double>(dates.ValuationDate) : ReadDateOf(Input::ValuationDate, asOf, runYears);
  YearRule years = runYears;
  if (rowDate.Value && !asOf.empty()) years.YearAround = YearOf(*rowDate.Value);
  if (auto refused = ReadTerms(texts, years, request.Bond)) return *std::move(refused);
  if (!rowDate.Value) return std::move(rowDate.Refused);
  request.ValuationDate = *rowDate.Value;
  // The market's method prices at any rate it can discount by, negative ones among them.
  const std::string_view given = texts[IndexOf(Input::Quote)];
  Result<long double> value = quote == QuoteKind::MarketRate &&
                                      request.Choice.Method == PricingMethod::Estimate &&
                                      *kind.Value == Security::Bond
                                  ? ReadRealWithin(Input::Quote, given, 0, 100)
                                  : ReadReal(Input::Quote, given);
  if (!value.Value) return std::move(value.Refused);
  request.Given.Value = *value.Value;
  if (auto refused = ReadOddTerms(texts, years, request.Bond)) return *std::move(refused);
  if (request.Bond.MaturityDate < request.ValuationDate) {
    // Four-digit years show the century that a two-digit year was given.
    return Refusal{Input::Maturity,
                   Quoted(texts[IndexOf(Input::Maturity)]) + " is " +
                       FormatFullDate(request.Bond.MaturityDate) + ", before the valuation date " +
                       FormatFullDate(request.ValuationDate),
                   "before_valuation_date"};
  }
  return request;
}

}  // namespace parvion
