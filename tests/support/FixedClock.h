// SPDX-License-Identifier: MIT
#pragma once

#include "DateText.h"

namespace parvion {

// Today is 1 January 2025 (day serial 45658), whatever the system clock says.
class FixedClock final : public Clock {
 public:
  double Today() const override { return 45658; }
  int CurrentYear() const override { return 2025; }
};

}  // namespace parvion
