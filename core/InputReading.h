// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include "NumberText.h"
#include "PlainDecimal.h"
#include "Result.h"

namespace parvion {

// A text a user gave for one input, read as a whole by the rules every front end that refuses what
// it cannot read shares: the value, or why there is none, in words that quote the text. The readers
// are inline where a file of bonds reads several a row: most fields are plain decimals and whole
// numbers, which need none of the general reader's work.

// The general reader's part of ReadReal, for a text that is no plain decimal.
Result<long double> ReadGeneralReal(Input input, std::string_view text);
// Why a number read is not in its range.
Refusal Negative(Input input, std::string_view text);
Refusal OutOfRange(Input input, std::string_view text, long double lowest, long double highest);
// Why a text is no whole number within its range.
Refusal NoWholeWithin(Input input, std::string_view text, int lowest, int highest);

// No text is "no value given". A number needs a digit before any exponent.
inline Result<long double> ReadReal(Input input, std::string_view text) {
  if (const std::optional<long double> plain = ReadPlainDecimal(text)) return *plain;
  return ReadGeneralReal(input, text);
}

// A number of 0 or more.
inline Result<long double> ReadNonNegative(Input input, std::string_view text) {
  Result<long double> reading = ReadReal(input, text);
  if (reading.Value && *reading.Value < 0) return Negative(input, text);
  return reading;
}

inline Result<long double> ReadRealWithin(Input input, std::string_view text, long double lowest,
                                          long double highest) {
  Result<long double> reading = ReadReal(input, text);
  if (reading.Value && !(*reading.Value >= lowest && *reading.Value <= highest))
    return OutOfRange(input, text, lowest, highest);
  return reading;
}

// A whole number.
inline Result<int> ReadWholeWithin(Input input, std::string_view text, int lowest, int highest) {
  const IntegerParse whole = ParseInteger(text);
  if (text.empty() || whole.ErrorPos != 0 || whole.Value < lowest || whole.Value > highest)
    return NoWholeWithin(input, text, lowest, highest);
  return int{whole.Value};
}

// A date as ReadDate reads one.
Result<double> ReadDateOf(Input input, std::string_view text, int currentYear);

}  // namespace parvion
