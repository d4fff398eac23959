// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <ostream>

#include "DateText.h"

namespace parvion {

// Exit statuses of parvion-price.
constexpr int ExitSuccess = 0;
constexpr int ExitNoResult = 1;    // every row written, some with an error; no rate for the price
constexpr int ExitUsage = 2;       // the command line itself is wrong
constexpr int ExitIncomplete = 3;  // the output lacks rows: input unreadable, output unwritable

// Runs parvion-price on its arguments (argv[0] the program's name); `in` is what --csv - reads.
int RunPriceCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                    const Clock& clock);

}  // namespace parvion
