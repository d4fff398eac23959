// SPDX-License-Identifier: MIT
#include "WorksheetHelp.h"

#include <QStringList>

// Returns the fixed instructions, one list entry for each line shown. WorksheetWindow::ShowHelp
// asks for them once, when it first makes its help window, and reuses that window afterwards.
// Spaces and hand-made line breaks do the layout, with headings at the margin and their text
// indented by two, so a new line should be about as long as its neighbours. The wording repeats
// behaviour set elsewhere and has to change with it: the shortcuts come from WorksheetWindow's
// constructor and MakeMenus, the red box and its reason from ShowFault and Restyle.
QString WorksheetHelpText() {
  const QStringList lines = {
      "",
      "                    INSTRUCTIONS FOR THE BOND WORKSHEET",
      "",
      "  Every figure of one bond by the market's method, as of a",
      "  settlement date. Open it from the calculator's Method menu",
      "  (Alt+M, W): it starts with the calculator's bond, then keeps",
      "  its own, which it saves for the next start.",
      "",
      "BOND:",
      "  Par value in dollars, coupon rate in percent, coupons a year",
      "  (0: a zero-coupon bond), the day count, the settlement date",
      "  (today's unless you type another) and the maturity date, as",
      "  m/d/yy, m/d/yyyy or yyyy-mm-dd. Redemption per 100 of par:",
      "  100 unless a call price. Issue and first coupon dates for an",
      "  odd first period, a last coupon date for an odd last one.",
      "",
      "QUOTE:",
      "  Type a yield, a clean price or a dirty price per 100: the box",
      "  typed last prices the bond, and the other two show what it",
      "  gives. Every keystroke recalculates.",
      "",
      "FIGURES:",
      "  Prices per 100 and in dollars for the par, the durations in",
      "  years, the convexity, DV01 (the dirty price's change in dollars",
      "  for one basis point of yield), and the coupon period settlement",
      "  falls in: its dates, its days in the day count, coupons left.",
      "",
      "CASH FLOWS AND CHART:",
      "  Each payment left: its date, days from settlement, amount,",
      "  discount factor and present value; the total is the dirty",
      "  price. Ctrl+C in the table, or Ctrl+Shift+C, copies it for a",
      "  spreadsheet. The chart draws the price 300 basis points either",
      "  side of the yield, with the tangent the modified duration",
      "  gives: the gap between the two is the convexity.",
      "",
      "  NOTE: A red box gives no bond; the line beneath it says why,",
      "  and the figures stay those of the last bond that priced.",
      "",
      "  Worksheet, Calculator's Bond takes the calculator's bond",
      "  again. Escape or Ctrl+W closes the worksheet.",
  };
  // Newlines go between entries, with none after the last; an empty entry becomes a blank line.
  return lines.join('\n');
}
