// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "Bond.h"

namespace parvion {

// A bond's price per 100 at a yield in percent a year.
struct CurvePoint {
  double Yield = 0;
  double Price = 0;
};

// What the worksheet's chart draws: the price at yields around the bond's, the bond's own point, and
// the tangent there that the modified duration gives, so that the convexity shows as the gap.
struct PriceYieldCurve {
  PriceKind Kind = PriceKind::Dirty;  // the price drawn: the clean one where it is the quote
  std::vector<CurvePoint> Points;     // in order of yield
  CurvePoint Current;
  double Slope = 0;         // of the tangent: the price's change per percentage point of yield
  std::string Description;  // the curve in words, for a screen reader
};

}  // namespace parvion
