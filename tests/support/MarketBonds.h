// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <ostream>

#include "Bond.h"
#include "DateText.h"
#include "DayBasis.h"

namespace parvion {

// A bond for the market's method as a table row gives it, its basis by number.
inline MarketBond Bond(long double par, long double coupon, int frequency, int basis, double maturity,
                       double valued, long double redemption = 100, std::optional<double> issue = {},
                       std::optional<double> firstCoupon = {}, std::optional<double> lastCoupon = {}) {
  // The row's basis number goes through DayBasisNumbered, and value() throws if that finds no
  // basis, so a mistyped row stops its test instead of being priced on another basis. Dates left
  // out stay empty optionals. The named fields must keep the order in which the structs declare
  // them.
  return MarketBond{.Terms = {.ParValue = par,
                              .CouponRate = coupon,
                              .Frequency = frequency,
                              .MaturityDate = maturity,
                              .Redemption = redemption,
                              .IssueDate = issue,
                              .FirstCoupon = firstCoupon,
                              .LastCoupon = lastCoupon},
                    .Basis = DayBasisNumbered(basis).value(),
                    .ValuationDate = valued};
}

// Failure messages print every input.
inline std::ostream& operator<<(std::ostream& out, const MarketBond& bond) {
  const BondTerms& terms = bond.Terms;
  // Figures come out with the stream's precision, six significant digits by default: a coupon of
  // 4.1234567 prints as 4.12346.
  out << "par " << static_cast<double>(terms.ParValue) << ", coupon " << static_cast<double>(terms.CouponRate)
      << ", frequency " << terms.Frequency << ", basis " << Number(bond.Basis) << ", maturity "
      << FormatFullDate(terms.MaturityDate) << ", valued " << FormatFullDate(bond.ValuationDate);
  // The remaining terms are printed only when they differ from Bond's defaults, which keeps the
  // message of a plain bond short.
  if (terms.Redemption != 100) out << ", redemption " << static_cast<double>(terms.Redemption);
  // An empty optional must not be dereferenced, so each date is tested first.
  if (terms.IssueDate) out << ", issued " << FormatFullDate(*terms.IssueDate);
  if (terms.FirstCoupon) out << ", first coupon " << FormatFullDate(*terms.FirstCoupon);
  if (terms.LastCoupon) out << ", last coupon " << FormatFullDate(*terms.LastCoupon);
  return out;
}

}  // namespace parvion
