// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace parvion {

// The day serial of a date: days since 30 December 1899.
inline double Serial(std::chrono::year_month_day date) {
  using namespace std::chrono;
  return static_cast<double>((sys_days{date} - sys_days{year{1899} / 12 / 30}).count());
}

inline double Serial(int y, unsigned m, unsigned d) {
  return Serial(std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d});
}

}  // namespace parvion
