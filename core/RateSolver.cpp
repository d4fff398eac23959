// SPDX-License-Identifier: MIT
#include "RateSolver.h"

#include <string>
#include <utility>

#include "NumberText.h"

namespace parvion {

namespace {

// The bond is the solver's own copy: only its rate changes from one price to the next.
long double PriceAt(BondInputs& bond, PriceKind kind, long double rate) {
  bond.MarketRate = rate;
  const BondResults results = Value(bond);
  return kind == PriceKind::Clean ? results.CleanPrice : results.DirtyPrice;
}

Refusal NoRate(std::string reason) { return Refusal{Input::Quote, std::move(reason), "no_rate", true}; }

}  // namespace

Result<long double> SolveMarketRate(BondInputs bond, PriceKind kind, long double price) {
  long double low = 0;
  long double high = 100;
  const long double highest = PriceAt(bond, kind, low);
  const long double lowest = PriceAt(bond, kind, high);
  // With no whole period left, or nothing to pay, every rate gives one price: it tells no rate.
  if (highest == lowest) {
    return NoRate("the " + std::string(Name(kind)) + " price is " + FormatDisplay(highest) +
                  " at every market rate, so it tells no rate");
  }
  if (!(price <= highest && price >= lowest)) {
    return NoRate("no market rate from 0 to 100 gives " + FormatDisplay(price) + ": the " +
                  std::string(Name(kind)) + " price runs from " + FormatDisplay(lowest) + " at 100 to " +
                  FormatDisplay(highest) + " at 0");
  }
  if (price == highest) return low;
  if (price == lowest) return high;
  // Each halving keeps price(low) > price > price(high); 100 / 2^40 is below the tolerance, and
  // the cap ends the loop even if rounding should stall the interval.
  for (int halving = 0; halving < 128 && high - low > RateTolerance; ++halving) {
    const long double middle = low + (high - low) / 2;
    if (middle <= low || middle >= high) break;
    const long double at = PriceAt(bond, kind, middle);
    if (at > price) {
      low = middle;
    } else if (at < price) {
      high = middle;
    } else {
      break;  // the price itself, or no number where an overflow met its like
    }
  }
  return low + (high - low) / 2;
}

}  // namespace parvion
