// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <string>

#include "CalculatorSession.h"
#include "FixedClock.h"
#include "MemoryView.h"
#include "NumberText.h"
#include "Valuation.h"
#include "WorkedExample.h"

namespace {

using parvion::Box;

// Times the estimate's arithmetic, the reading and writing of number texts, and a whole keystroke
// through CalculatorSession. Inputs go through DoNotOptimize so that the compiler can't work out
// results beforehand, and results so that it can't drop the work.
void BM_Value(benchmark::State& state) {
  parvion::BondInputs inputs = parvion::WorkedExample;
  for (auto _ : state) {
    benchmark::DoNotOptimize(inputs);
    benchmark::DoNotOptimize(parvion::Value(inputs));
  }
}
BENCHMARK(BM_Value);

// The same arithmetic written straight through for the coupon case: what the engine's generality costs.
void BM_ValueStraightLine(benchmark::State& state) {
  parvion::BondInputs in = parvion::WorkedExample;
  for (auto _ : state) {
    benchmark::DoNotOptimize(in);
    const double days = in.MaturityDate - in.ValuationDate;
    // Payment periods left, counted in average years: 2 a year over 2038 days is 4076 / 365.25,
    // about 11.16.
    const long double periods = (static_cast<long double>(in.PaymentFrequency) * days) / 365.25L;
    const auto n = static_cast<int>(periods);
    const long double r = (in.MarketRate / in.PaymentFrequency) / 100;
    const long double coupon = in.ParValue * ((in.CouponRate / in.PaymentFrequency) / 100);
    // The part of the current period already gone: with 11.16 periods left, n is 11 and 0.84 of a
    // coupon has accrued.
    const long double accrued = coupon * (1 - (periods - n));
    long double power = 1;
    long double square = 1 + r;
    // Raises 1 + r to the power n by repeated squaring: for n = 11, binary 1011, it multiplies the
    // powers 1, 2 and 8.
    for (unsigned k = static_cast<unsigned>(n); k != 0; k >>= 1) {
      if ((k & 1U) != 0) power *= square;
      square *= square;
    }
    const long double v = 1 / power;
    const long double clean = (coupon / r) * (1 - v) + in.ParValue * v;
    benchmark::DoNotOptimize(clean);
    benchmark::DoNotOptimize(accrued);
    benchmark::DoNotOptimize(clean + accrued);
  }
}
BENCHMARK(BM_ValueStraightLine);

void BM_ParseReal(benchmark::State& state) {
  const std::string text = "5.25";
  for (auto _ : state) benchmark::DoNotOptimize(parvion::ParseReal(text));
}
BENCHMARK(BM_ParseReal);

void BM_FormatDisplayRounded(benchmark::State& state) {
  long double result = 1027.3606L;
  for (auto _ : state) {
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(parvion::FormatDisplay(parvion::RoundToDigits(static_cast<double>(result), 0)));
  }
}
BENCHMARK(BM_FormatDisplayRounded);

// One keystroke in the coupon box: the handler, the valuation and the three result texts.
void BM_SessionKeystroke(benchmark::State& state) {
  parvion::MemoryView view;
  parvion::FixedClock clock;
  parvion::CalculatorSession session(view, "/nonexistent/parvion.fig", clock);
  // The session and the maturity are set up before the timed loop, so only the coupon's handler is
  // measured.
  session.WindowCreated();
  view.texts[Box::MaturityDate] = "8/1/2030";
  session.MaturityDateChanged();
  const std::string texts[2] = {"5.255", "5.25"};
  int i = 0;
  for (auto _ : state) {
    // Switches between the two texts, so that each keystroke brings a text different from the one
    // before.
    view.texts[Box::CouponRate] = texts[i ^= 1];
    session.CouponRateChanged();
  }
}
BENCHMARK(BM_SessionKeystroke);

}  // namespace

BENCHMARK_MAIN();
