// SPDX-License-Identifier: MIT
#include "InputReading.h"

#include <string>

#include "DateText.h"
#include "MessageText.h"
#include "NumberText.h"
#include "PlainDecimal.h"

namespace parvion {

namespace {

// The window reads ".", "e5" and "+.e+7" as 0; here a number needs a digit before its exponent.
bool HasMantissaDigit(std::string_view text) {
  for (const char c : text) {
    if (c >= '0' && c <= '9') return true;
    if (c == 'e' || c == 'E') return false;
  }
  return false;
}

}  // namespace

Result<long double> ReadReal(Input input, std::string_view text) {
  if (text.empty()) return Refusal{input, "no value given"};
  // Most fields of a file are plain decimals, which need none of the general reader's work.
  if (const std::optional<long double> plain = ReadPlainDecimal(text)) return *plain;
  const RealParse parsed = ParseReal(text);
  if (parsed.ErrorPos != 0 || !HasMantissaDigit(text))
    return Refusal{input, Quoted(text) + " is not a number"};
  return parsed.Value;
}

Result<long double> ReadNonNegative(Input input, std::string_view text) {
  Result<long double> reading = ReadReal(input, text);
  if (reading.Value && *reading.Value < 0) return Refusal{input, Quoted(text) + " is negative"};
  return reading;
}

Result<long double> ReadRealWithin(Input input, std::string_view text, long double lowest,
                                   long double highest) {
  Result<long double> reading = ReadReal(input, text);
  if (reading.Value && !(*reading.Value >= lowest && *reading.Value <= highest)) {
    return Refusal{input,
                   Quoted(text) + " is outside " + FormatDisplay(lowest) + " to " + FormatDisplay(highest)};
  }
  return reading;
}

Result<int> ReadWholeWithin(Input input, std::string_view text, int lowest, int highest) {
  if (text.empty()) return Refusal{input, "no value given"};
  const IntegerParse whole = ParseInteger(text);
  if (whole.ErrorPos != 0) return Refusal{input, Quoted(text) + " is not a whole number"};
  if (whole.Value < lowest || whole.Value > highest) {
    return Refusal{input,
                   Quoted(text) + " is outside " + std::to_string(lowest) + " to " + std::to_string(highest)};
  }
  return int{whole.Value};
}

Result<double> ReadDateOf(Input input, std::string_view text, int currentYear) {
  if (text.empty()) return Refusal{input, "no value given"};
  if (const std::optional<double> date = ReadDate(text, currentYear)) return *date;
  return Refusal{input, Quoted(text) + " is not a valid date"};
}

}  // namespace parvion
