// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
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

// 1 January of year 1 and 31 December 9999: the dates the program reads.
inline constexpr double FirstSerial = -693593;
inline constexpr double LastSerial = 2958465;

// The calendar date of a day serial. Beyond about 10,000 years either way the calendar types leave
// their range: clamped there; a fraction of a day is cut off towards the past, and no number is the
// epoch. Inline, without a call to floor: the market's method asks it of every bond.
inline std::chrono::year_month_day DateOf(double serial) {
  constexpr long limit = 3'650'000;
  long whole = 0;
  if (serial >= static_cast<double>(limit)) {
    whole = limit;
  } else if (serial <= static_cast<double>(-limit)) {
    whole = -limit;
  } else if (serial == serial) {
    whole = static_cast<long>(serial);
    if (static_cast<double>(whole) > serial) --whole;
  }
  return std::chrono::year_month_day{DaySerialEpoch + std::chrono::days{whole}};
}

// The year of a day serial's date, as DateOf finds it.
inline int YearOf(double serial) { return static_cast<int>(DateOf(serial).year()); }

inline double SerialOf(std::chrono::sys_days date) {
  return static_cast<double>((date - DaySerialEpoch).count());
}

// Reads m/d/yy, m/d/yyyy or m/d (the current year); two-digit years fall in the 50 years
// around currentYear. Throws ConvertError "'text' is not a valid date" on failure, a text longer
// than 40 characters shortened to its first 40 and "…".
double ParseDate(std::string_view text, int currentYear);
// A date as ParseDate reads it or as ISO yyyy-mm-dd; the day serial, or nothing.
std::optional<double> ReadDate(std::string_view text, int currentYear);
// A date as ReadDate reads it, a two-digit year and a missing one taken around the year of the
// valuation date (a day serial) instead of the clock's: the same text is then the same date on every
// machine, in every time zone and at every hour.
std::optional<double> ReadDateAsOf(std::string_view text, double valuationDate);
std::string FormatDate(double serial);
// m/d/yyyy: with the year in full (four digits at least), the text reads back as the same date in
// any year.
std::string FormatFullDate(double serial);
// Appends yyyy-mm-dd, as a file or a script reads dates best.
void AppendIsoDate(std::string& out, double serial);

class ConvertError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace parvion
