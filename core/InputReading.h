// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "Result.h"

namespace parvion {

// A text a user gave for one input, read as a whole by the rules every front end that refuses what
// it cannot read shares: the value, or why there is none, in words that quote the text.

// No text is "no value given". A number needs a digit before any exponent.
Result<long double> ReadReal(Input input, std::string_view text);
// A number of 0 or more.
Result<long double> ReadNonNegative(Input input, std::string_view text);
Result<long double> ReadRealWithin(Input input, std::string_view text, long double lowest,
                                   long double highest);
// A whole number.
Result<int> ReadWholeWithin(Input input, std::string_view text, int lowest, int highest);
// A date as ReadDate reads one.
Result<double> ReadDateOf(Input input, std::string_view text, int currentYear);

}  // namespace parvion
