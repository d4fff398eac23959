// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace parvion {

// Where "today" comes from; tests pass a fixed one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Today() const = 0;     // today's local date as a whole day serial
  virtual int CurrentYear() const = 0;  // today's local year
};
const Clock& SystemClock();  // the system's local date

// Day serials count days since 30 December 1899.
inline constexpr std::chrono::sys_days DaySerialEpoch{std::chrono::year{1899} / 12 / 30};

// Reads m/d/yy, m/d/yyyy or m/d (the current year); two-digit years fall in the 50 years
// around currentYear. Throws ConvertError "'text' is not a valid date" on failure, a text longer
// than 40 characters shortened to its first 40 and "…".
double ParseDate(std::string_view text, int currentYear);
std::string FormatDate(double serial);
// m/d/yyyy: with the year in full (four digits at least), the text reads back as the same date in
// any year.
std::string FormatFullDate(double serial);

class ConvertError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace parvion
