// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

namespace parvion {

// A date as the calculator's window reads it (m/d/yy, m/d/yyyy, m/d, two-digit years in the
// 50 years around currentYear) or as ISO yyyy-mm-dd; the day serial, or nothing.
std::optional<double> ReadDate(std::string_view text, int currentYear);

}  // namespace parvion
