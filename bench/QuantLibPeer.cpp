// SPDX-License-Identifier: MIT
#include "QuantLibPeer.h"

#include <ql/instruments/bonds/fixedratebond.hpp>
#include <ql/instruments/bonds/zerocouponbond.hpp>
#include <ql/pricingengines/bond/bondfunctions.hpp>
#include <ql/settings.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actualactual.hpp>
#include <ql/time/schedule.hpp>

namespace parvion {

namespace {

QuantLib::Date ToDate(std::chrono::year_month_day date) {
  return QuantLib::Date(static_cast<QuantLib::Day>(static_cast<unsigned>(date.day())),
                        static_cast<QuantLib::Month>(static_cast<unsigned>(date.month())),
                        static_cast<QuantLib::Year>(static_cast<int>(date.year())));
}

}  // namespace

PeerPrices PriceWithQuantLib(double par, double couponPercent, int frequency,
                             std::chrono::year_month_day maturity, double yieldPercent,
                             std::chrono::year_month_day settlement) {
  using namespace QuantLib;
  const Date settle = ToDate(settlement);
  if (Settings::instance().evaluationDate() != settle) Settings::instance().evaluationDate() = settle;
  const Date maturityDate = ToDate(maturity);
  // Issued well before the settlement date, so the period it falls in is a regular one.
  const Date issue = settle - Period(2, Years);
  const Frequency couponFrequency = frequency > 0 ? static_cast<Frequency>(frequency) : Semiannual;
  const Schedule schedule(issue, maturityDate, Period(couponFrequency), NullCalendar(), Unadjusted,
                          Unadjusted, DateGeneration::Backward, false);
  const double yield = yieldPercent / 100;
  // With one payment left the market discounts at simple interest for the days to it.
  const bool lastPeriod =
      schedule.dates().size() < 2 || schedule.dates()[schedule.dates().size() - 2] <= settle;
  const Compounding compounding = lastPeriod ? Simple : Compounded;

  // QuantLib quotes prices per 100 of face.
  double clean = 0;
  double accrued = 0;
  if (frequency > 0) {
    // Each coupon carries its own reference period, which is all ISMA needs.
    const DayCounter isma = ActualActual(ActualActual::ISMA);
    const FixedRateBond bond(0, 100.0, schedule, std::vector<Rate>{couponPercent / 100}, isma, Unadjusted,
                             100.0, issue);
    clean = BondFunctions::cleanPrice(bond, yield, isma, compounding, couponFrequency, settle);
    accrued = BondFunctions::accruedAmount(bond, settle);
  } else {
    // A lone redemption has no reference period: the half-year schedule gives ISMA its periods.
    const DayCounter isma = ActualActual(ActualActual::ISMA, schedule);
    const ZeroCouponBond bond(0, NullCalendar(), 100.0, maturityDate, Unadjusted, 100.0, issue);
    clean = BondFunctions::cleanPrice(bond, yield, isma, compounding, Semiannual, settle);
  }
  const double scale = par / 100;
  return PeerPrices{clean * scale, accrued * scale, (clean + accrued) * scale};
}

}  // namespace parvion
