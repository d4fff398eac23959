// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

// Two things timed in short alternating blocks, A B B A: each such quad gives the ratio of A's two
// blocks to B's, so a change of the machine's speed that lasts longer than a quad cancels out, and
// the figure is the median of those ratios, with a 95% confidence interval. Each quad is followed
// by one of A against a second instance of itself (A'), an A/A control whose ratio is 1 unless the
// measurement is biased or the machine changed speed faster than the quads.
struct AbbaFigures {
  double a = 0;      // median of A's blocks
  double b = 0;      // median of B's blocks
  double ratio = 0;  // median of the quads' (A + A) / (B + B)
  double low = 0;    // the 95% confidence interval of that median
  double high = 0;
  double control = 0;  // median of the control quads' (A + A) / (A' + A')
  int quads = 0;
};

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Free of any assumption about the distribution: the order statistics n/2 -+ 0.98 sqrt(n).
inline std::pair<double, double> MedianInterval(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  const double spread = 0.98 * std::sqrt(n);
  const auto low = static_cast<std::size_t>(std::max(0.0, std::floor(n / 2 - spread) - 1));
  const auto high = static_cast<std::size_t>(std::min(n - 1, std::ceil(n / 2 + spread)));
  return {values[low], values[high]};
}

// Each function times one block and returns its duration. Quads go on from minQuads until the
// interval is within 2% of the ratio either side, or maxQuads have run.
inline AbbaFigures CompareAbba(int minQuads, int maxQuads, const std::function<double()>& a,
                               const std::function<double()>& b, const std::function<double()>& aAgain) {
  std::vector<double> as;
  std::vector<double> bs;
  std::vector<double> ratios;
  std::vector<double> controls;
  AbbaFigures figures;
  for (int quad = 1; quad <= maxQuads; ++quad) {
    const double a1 = a();
    const double b1 = b();
    const double b2 = b();
    const double a2 = a();
    as.insert(as.end(), {a1, a2});
    bs.insert(bs.end(), {b1, b2});
    ratios.push_back((a1 + a2) / (b1 + b2));
    const double c1 = a();
    const double d1 = aAgain();
    const double d2 = aAgain();
    const double c2 = a();
    controls.push_back((c1 + c2) / (d1 + d2));
    if (quad < minQuads) continue;
    figures.ratio = Median(ratios);
    std::tie(figures.low, figures.high) = MedianInterval(ratios);
    if (figures.high - figures.low <= 0.04 * figures.ratio) break;
  }
  figures.a = Median(as);
  figures.b = Median(bs);
  figures.control = Median(controls);
  figures.quads = static_cast<int>(ratios.size());
  return figures;
}
