// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

namespace parvion {

// A number written as most files write one ("1000", "-5.25", "0.0468"): an optional sign, then
// digits with at most one point, 19 digits at most and no exponent or space. Its value is the
// nearest long double, exactly as ParseReal gives it; nothing for any other text, which the general
// reader then reads.
std::optional<long double> ReadPlainDecimal(std::string_view text);

}  // namespace parvion
