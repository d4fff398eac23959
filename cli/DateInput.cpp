// SPDX-License-Identifier: MIT
#include "DateInput.h"

#include <string>

#include "DateText.h"

namespace parvion {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// yyyy-mm-dd, exactly four, two and two digits.
bool IsIsoShaped(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0U, 1U, 2U, 3U, 5U, 6U, 8U, 9U}) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<double> ReadDate(std::string_view text, int currentYear) {
  try {
    if (IsIsoShaped(text)) {
      // A four-digit year is taken as written, so the window's reader checks the calendar.
      const std::string windowForm = std::string(text.substr(5, 2)) + '/' + std::string(text.substr(8, 2)) +
                                     '/' + std::string(text.substr(0, 4));
      return ParseDate(windowForm, currentYear);
    }
    return ParseDate(text, currentYear);
  } catch (const ConvertError&) {
    return std::nullopt;
  }
}

}  // namespace parvion
