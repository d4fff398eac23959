// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include "Valuation.h"

namespace parvion {

// Failure messages print every input.
inline std::ostream& operator<<(std::ostream& out, const BondInputs& in) {
  // Both dates go out as the struct holds them, without the FormatFullDate call that the
  // MarketBond printer makes.
  return out << "par " << static_cast<double>(in.ParValue) << " coupon " << static_cast<double>(in.CouponRate)
             << " frequency " << in.PaymentFrequency << " maturity " << in.MaturityDate << " market "
             << static_cast<double>(in.MarketRate) << " valued " << in.ValuationDate;
}

}  // namespace parvion
