// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <iostream>

#include "DescriptorInput.h"
#include "PriceCommand.h"

int main(int argc, char** argv) {
  // The program writes through the C++ streams alone, so they need not keep step with C's.
  std::ios::sync_with_stdio(false);
  parvion::DescriptorInput standardInput(STDIN_FILENO);
  std::istream in(&standardInput);
  return parvion::RunPriceCommand(argc, argv, in, std::cout, std::cerr, parvion::SystemClock());
}
