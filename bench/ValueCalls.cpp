// SPDX-License-Identifier: MIT
// Calls Value on the worked example as many times as asked, for callgrind: the instructions of
// 2N calls less those of N, divided by N, are those of one call (and its share of the loop),
// free of the program's start and end.
//   value_calls N
#include <cstdlib>

#include "Valuation.h"
#include "WorkedExample.h"

int main(int argc, char* argv[]) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 0;
  long double sum = 0;
  for (long i = 0; i < calls; ++i) sum += parvion::Value(parvion::WorkedExample).DirtyPrice;
  // Kept, so that no call can be left out.
  volatile long double kept = sum;
  (void)kept;
  return 0;
}
