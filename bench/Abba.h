#pragma once

#include <algorithm>
#include <functional>
#include <vector>

// Two things timed in short alternating blocks, A B B A: each such quad gives the ratio of A's two
// blocks to B's, so a change of the machine's speed that lasts longer than a quad cancels out, and
// the figure is the median of those ratios. Each quad is followed by one of A against a second
// instance of itself (A'), an A/A control whose ratio is 1 unless the measurement is biased or the
// machine changed speed faster than the quads: the figures are then not to be trusted.
struct AbbaFigures {
  double a = 0;        // median of A's blocks
  double b = 0;        // median of B's blocks
  double ratio = 0;    // median of the quads' (A + A) / (B + B)
  double control = 0;  // median of the control quads' (A + A) / (A' + A')
};

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each function times one block and returns its duration.
inline AbbaFigures CompareAbba(int quads, const std::function<double()>& a, const std::function<double()>& b,
                               const std::function<double()>& aAgain) {
  std::vector<double> as;
  std::vector<double> bs;
  std::vector<double> ratios;
  std::vector<double> controls;
  for (int quad = 0; quad < quads; ++quad) {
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
  }
  return {Median(as), Median(bs), Median(ratios), Median(controls)};
}
