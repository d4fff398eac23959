// SPDX-License-Identifier: MIT
#pragma once

#include "Pricing.h"
#include "Result.h"

namespace parvion {

// Securities of one payment at maturity, priced at simple interest over the years of the basis
// between their dates (YearFraction: the spreadsheet's YEARFRAC). Each is given the request of a
// security of its kind, whose foreign terms the entry has refused already.

// Discount paper: from a discount rate d, the price per 100 of par is R × (1 - d × t) for the
// redemption R and the years t to maturity (PRICEDISC, TBILLPRICE on actual/360); from a clean price
// the discount rate (DISC). Beside it the money-market yield, (R / P - 1) / t (YIELDDISC, INTRATE,
// TBILLYIELD), and for a year or less to maturity the bond-equivalent yield (TBILLEQ up to 182
// days; beyond, a half-yearly coupon bond's yield on the days over 365). Refuses a discount or a
// price that gives no price above 0, and dates with no years between them.
Result<Pricing> PriceDiscountPaper(const PricingRequest& request);

// Interest paid at maturity, accrued from the issue date at the coupon rate C: from a market rate
// y, the dirty price per 100 of par is (100 + C × DIM) / (1 + y × DSM) with DIM the years from issue
// to maturity and DSM from the valuation date, the accrued interest C × A with A the years from
// issue (PRICEMAT, ACCRINTM); from a price, the market rate (YIELDMAT). Refuses an issue date on or
// after the valuation date and a rate that gives no price.
Result<Pricing> PriceAtMaturity(const PricingRequest& request);

}  // namespace parvion
