// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace parvion {

// What a bond's pricing is given, by what a refusal can name: the terms, the quote, the valuation
// date, the method and its basis, the kind of security and the calls.
enum class Input {
  Par,
  Coupon,
  Frequency,
  Maturity,
  Quote,
  ValuationDate,
  Method,
  Basis,
  Issue,
  FirstCoupon,
  LastCoupon,
  Redemption,
  Security,
  Calls  // the last: InputCount counts to it
};
inline constexpr std::size_t InputCount = static_cast<std::size_t>(Input::Calls) + 1;
constexpr std::size_t IndexOf(Input input) { return static_cast<std::size_t>(input); }

// Why there is no result: the input at fault, and the reason in words that name its value, worded
// once for every caller; Code names the reason in a word that scripts may match on, the same from
// release to release whatever the value ("not_a_date", "no_rate").
struct Refusal {
  Input Failed = Input::Quote;
  std::string Reason;
  std::string_view Code = "invalid";
  // The bond and the price are sound, but no rate gives that price: an answer about the bond.
  bool NoRateGives = false;
};

// A result, or the refusal that stands for it.
template <typename T>
struct Result {
  // Implicit, so that a function returns its value or its refusal as it is.
  Result(T&& value) : Value(std::move(value)) {}            // NOLINT(google-explicit-constructor)
  Result(const T& value) : Value(value) {}                  // NOLINT(google-explicit-constructor)
  Result(Refusal refusal) : Refused(std::move(refusal)) {}  // NOLINT(google-explicit-constructor)

  std::optional<T> Value;
  Refusal Refused;  // when there is no Value
};

}  // namespace parvion
