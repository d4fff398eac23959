// SPDX-License-Identifier: MIT
#include "Calculator.h"

// Passes the command line on and exits with RunCalculator's result.
int main(int argc, char* argv[]) { return RunCalculator(argc, argv); }
