#include <iostream>

#include "PriceCommand.h"

int main(int argc, char** argv) {
  // The program writes through the C++ streams alone, so they need not keep step with C's.
  std::ios::sync_with_stdio(false);
  return parvion::RunPriceCommand(argc, argv, std::cin, std::cout, std::cerr, parvion::SystemClock());
}
