// SPDX-License-Identifier: MIT
#pragma once

#include "Valuation.h"

namespace parvion {

// The worked example: 5.25% semi-annual, maturing 1 August 2030, valued 1 January 2025.
inline constexpr BondInputs WorkedExample{1000, 5.25L, 2, 47696, 4.68L, 45658};

}  // namespace parvion
