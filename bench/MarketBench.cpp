// SPDX-License-Identifier: MIT
// The market's method alone, without reading or writing text: rows per second of one core for
// pricing, solving and the risk figures, over the generated bonds of the batch benchmarks on
// every day-count basis, and QuantLib building and pricing the same bonds.
#include <benchmark/benchmark.h>

#include <vector>

#include "DaySerial.h"
#include "GeneratedBonds.h"
#include "MarketPricing.h"
#include "MarketRisk.h"
#include "QuantLibPeer.h"

namespace {

// Times the market's pricing, solving and risk figures over one fixed set of generated bonds. Rows
// builds the set once, and OverRows goes round it and reports rows per second, so the three
// benchmarks differ only in the function they pass. BM_QuantLibPrice draws the same bonds from a
// generator of its own.
constexpr int BondCount = 4096;

// CleanPrice is the market's price at Yield, so BM_MarketYield solves for a rate known to exist.
struct MarketRow {
  parvion::MarketBond Bond;
  long double Yield;
  long double CleanPrice;
};

const std::vector<MarketRow>& Rows() {
  // Built on the first call and shared afterwards. OverRows calls Rows before its timed loop,
  // which keeps the building out of the figures.
  static const std::vector<MarketRow> rows = [] {
    std::vector<MarketRow> made;
    made.reserve(BondCount);
    parvion::BondGenerator generator;
    for (int i = 0; i < BondCount; ++i) {
      const parvion::GeneratedBond bond = generator.Next();
      MarketRow row{};
      // The bases take turns by row number, so each benchmark runs over a mix of them. Rates come
      // in thousandths: 5250 becomes 5.25%.
      row.Bond = parvion::MarketBond{.Terms = {.ParValue = static_cast<long double>(bond.Par),
                                               .CouponRate = bond.CouponThousandths / 1000.0L,
                                               .Frequency = bond.Frequency,
                                               .MaturityDate = parvion::Serial(bond.Maturity)},
                                     .Basis = parvion::DayBases[i % parvion::DayBasisCount].Basis,
                                     .ValuationDate = parvion::Serial(parvion::GeneratedValuationDate)};
      row.Yield = bond.MarketThousandths / 1000.0L;
      row.CleanPrice = parvion::MarketPrice(row.Bond, row.Yield).Value.value().CleanPrice;
      made.push_back(row);
    }
    return made;
  }();
  return rows;
}

template <typename Work>
void OverRows(benchmark::State& state, Work work) {
  const std::vector<MarketRow>& rows = Rows();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(work(rows[next]));
    // Starts again after the last row, as the library chooses the number of iterations and it can
    // exceed the number of rows.
    next = next + 1 == rows.size() ? 0 : next + 1;
  }
  // One iteration handles one row, so the items per second are rows per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_MarketPrice(benchmark::State& state) {
  OverRows(state, [](const MarketRow& row) { return parvion::MarketPrice(row.Bond, row.Yield); });
}
BENCHMARK(BM_MarketPrice);

void BM_MarketYield(benchmark::State& state) {
  OverRows(state, [](const MarketRow& row) {
    return parvion::MarketYield(row.Bond, parvion::PriceKind::Clean, row.CleanPrice);
  });
}
BENCHMARK(BM_MarketYield);

void BM_MarketRisk(benchmark::State& state) {
  OverRows(state, [](const MarketRow& row) { return parvion::MarketRiskAt(row.Bond, row.Yield); });
}
BENCHMARK(BM_MarketRisk);

// The same bonds on actual/actual, as the batch benchmark's peer prices them.
void BM_QuantLibPrice(benchmark::State& state) {
  std::vector<parvion::GeneratedBond> bonds;
  bonds.reserve(BondCount);
  parvion::BondGenerator generator;
  // Drawn before the timed loop, so generating the bonds is not part of QuantLib's figure.
  for (int i = 0; i < BondCount; ++i) bonds.push_back(generator.Next());
  std::size_t next = 0;
  for (auto _ : state) {
    const parvion::GeneratedBond& bond = bonds[next];
    benchmark::DoNotOptimize(
        parvion::PriceWithQuantLib(bond.Par, bond.CouponThousandths / 1000.0, bond.Frequency, bond.Maturity,
                                   bond.MarketThousandths / 1000.0, parvion::GeneratedValuationDate));
    next = next + 1 == bonds.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuantLibPrice);

}  // namespace

BENCHMARK_MAIN();
