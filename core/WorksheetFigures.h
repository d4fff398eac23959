// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

#include "Pricing.h"
#include "WorksheetView.h"

namespace parvion {

// The worksheet's figures of a bond priced per 100 of par (Pricing with the risk figures and the
// cash flows), for its par in dollars: each as the window shows it.
WorksheetFigures FiguresOf(const PricingRequest& per100, const Pricing& priced, long double par);

// What a quote box shows of the bond priced per 100: the yield, or the clean or dirty price.
std::string QuoteText(WorksheetBox quote, const Pricing& priced);

// The price at 121 yields, 5 basis points apart, from 300 below the bond's to 300 above, and the
// tangent at the bond's yield: every price from the pricing core at its yield. A yield that gives
// no price adds no point.
PriceYieldCurve CurveOf(const PricingRequest& per100, const Pricing& priced);

// A cell of the cash-flow table: a row for each payment, then the total.
std::string CashFlowCell(const CashFlowTable& table, std::size_t row, CashFlowColumn column);
std::size_t CashFlowRows(const CashFlowTable& table);

// The table as a spreadsheet pastes it into columns: a line of captions, then a line for each row
// of cells split by tabs, the numbers plain (no thousands separators) and the dates as yyyy-mm-dd.
std::string TabSeparated(const CashFlowTable& table);

}  // namespace parvion
