// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace parvion {

// A text from the input as a message shows it: control characters as escapes (\0, \t, \n, \r,
// \xHH) and at most 40 characters of it, then "…", so that a bad 10 MB field neither doubles the
// error output nor hides what it holds.
std::string Shown(std::string_view text);

// The same between single quotes.
std::string Quoted(std::string_view text);

}  // namespace parvion
