// SPDX-License-Identifier: MIT
#include "InputReading.h"

#include <string>

#include "DateText.h"
#include "MessageText.h"

namespace parvion {

namespace {

// The window reads ".", "e5" and "+.e+7" as 0; here a number needs a digit before its exponent.
bool HasMantissaDigit(std::string_view text) {
  // Stops at the exponent, so the 5 in ".e5" does not count, while "5.e1" passes on its first
  // digit.
  for (const char c : text) {
    if (c >= '0' && c <= '9') return true;
    if (c == 'e' || c == 'E') return false;
  }
  return false;
}

}  // namespace

Result<long double> ReadGeneralReal(Input input, std::string_view text) {
  if (text.empty()) return Refusal{input, "no value given", "no_value"};
  const RealParse parsed = ParseReal(text);
  // Both tests are needed: a text can parse without error and still have no digit before its
  // exponent.
  if (parsed.ErrorPos != 0 || !HasMantissaDigit(text))
    return Refusal{input, Quoted(text) + " is not a number", "not_a_number"};
  return parsed.Value;
}

Refusal Negative(Input input, std::string_view text) {
  return Refusal{input, Quoted(text) + " is negative", "negative"};
}

Refusal OutOfRange(Input input, std::string_view text, long double lowest, long double highest) {
  return Refusal{input,
                 Quoted(text) + " is outside " + FormatDisplay(lowest) + " to " + FormatDisplay(highest),
                 "out_of_range"};
}

// Finds the reason by elimination and never compares the value with the bounds, so call it only
// for a text already rejected, as ReadWholeWithin does. With bounds 1 to 12, "" has no value, "x"
// is not a whole number, and "13" falls through to the range message.
Refusal NoWholeWithin(Input input, std::string_view text, int lowest, int highest) {
  if (text.empty()) return Refusal{input, "no value given", "no_value"};
  if (ParseInteger(text).ErrorPos != 0)
    return Refusal{input, Quoted(text) + " is not a whole number", "not_a_whole_number"};
  return Refusal{input,
                 Quoted(text) + " is outside " + std::to_string(lowest) + " to " + std::to_string(highest),
                 "out_of_range"};
}

Result<double> ReadDateOf(Input input, std::string_view text, int currentYear) {
  if (text.empty()) return Refusal{input, "no value given", "no_value"};
  // An empty result from ReadDate is the only sign of failure, so every unreadable text gets the
  // same reason below.
  if (const std::optional<double> date = ReadDate(text, currentYear)) return *date;
  return Refusal{input, Quoted(text) + " is not a valid date", "not_a_date"};
}

}  // namespace parvion
