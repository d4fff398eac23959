// SPDX-License-Identifier: MIT
#include "DateText.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "MessageText.h"

namespace parvion {

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

class LocalClock final : public Clock {
 public:
  double Today() const override { return SerialOf(LocalDate()); }
  int CurrentYear() const override { return static_cast<int>(LocalDate().year()); }

 private:
  static year_month_day LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
           day{static_cast<unsigned>(local.tm_mday)};
  }
};

struct DateNumber {
  int Value;
  int Digits;
};

// Reads the fields of a date text under the m/d/yy conventions.
class DateScanner {
 public:
  explicit DateScanner(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return pos_ == text_.size(); }

  // Digits are taken only while the value so far is below 1000: at most four significant ones.
  // False when there is none. (An out-parameter: an optional of the pair, assembled in memory a
  // byte at a time, stalls every read of a file's dates.)
  bool Number(DateNumber& number) {
    SkipBlanks();
    number = DateNumber{0, 0};
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && number.Value < 1000) {
      number.Value = number.Value * 10 + (text_[pos_++] - '0');
      ++number.Digits;
    }
    return number.Digits != 0;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The day serial of a date text, or nothing. A serial, not the calendar date: an optional of the
// date's three small fields is assembled in memory a byte at a time, which stalls its reading.
std::optional<double> ScanDate(std::string_view text, int currentYear) {
  DateScanner scanner(text);
  DateNumber first{};
  DateNumber second{};
  if (!scanner.Number(first)) return std::nullopt;
  scanner.SkipBlanks();
  if (!scanner.Take('/') || !scanner.Number(second)) return std::nullopt;
  scanner.SkipBlanks();
  int yearValue = currentYear;
  if (scanner.Take('/')) {
    DateNumber third{};
    if (!scanner.Number(third)) return std::nullopt;
    yearValue = third.Value;
    if (third.Digits <= 2) {
      const int windowStart = currentYear - 50;
      yearValue += windowStart / 100 * 100;
      if (yearValue < windowStart) yearValue += 100;
    }
  }
  scanner.SkipBlanks();
  scanner.Take('/');
  scanner.SkipBlanks();
  if (!scanner.AtEnd()) return std::nullopt;
  // Range checks first: the calendar types hold out-of-range months and days unspecified.
  if (yearValue < 1 || yearValue > 9999 || first.Value < 1 || first.Value > 12 || second.Value < 1 ||
      second.Value > 31) {
    return std::nullopt;
  }
  const year_month_day date{year{yearValue}, month{static_cast<unsigned>(first.Value)},
                            day{static_cast<unsigned>(second.Value)}};
  if (!date.ok()) return std::nullopt;
  return SerialOf(sys_days{date});
}

std::string MonthAndDay(const year_month_day& date) {
  return std::to_string(static_cast<unsigned>(date.month())) + '/' +
         std::to_string(static_cast<unsigned>(date.day())) + '/';
}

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

const Clock& SystemClock() {
  static const LocalClock clock;
  return clock;
}

double ParseDate(std::string_view text, int currentYear) {
  const std::optional<double> serial = ScanDate(text, currentYear);
  if (!serial) throw ConvertError(Quoted(text) + " is not a valid date");
  return *serial;
}

std::optional<double> ReadDate(std::string_view text, int currentYear) {
  if (IsIsoShaped(text)) {
    // A four-digit year is taken as written, so the window's reader checks the calendar.
    const std::string windowForm = std::string(text.substr(5, 2)) + '/' + std::string(text.substr(8, 2)) +
                                   '/' + std::string(text.substr(0, 4));
    return ScanDate(windowForm, currentYear);
  }
  return ScanDate(text, currentYear);
}

std::optional<double> ReadDateAsOf(std::string_view text, double valuationDate) {
  return ReadDate(text, YearOf(valuationDate));
}

std::string FormatDate(double serial) {
  const year_month_day date = DateOf(serial);
  const int yy = (static_cast<int>(date.year()) % 100 + 100) % 100;
  return MonthAndDay(date) + (yy < 10 ? "0" : "") + std::to_string(yy);
}

std::string FormatFullDate(double serial) {
  const year_month_day date = DateOf(serial);
  // Four digits at least: a year of two is read within the window around the current year.
  const std::string year = std::to_string(static_cast<int>(date.year()));
  return MonthAndDay(date) + std::string(year.size() < 4 ? 4 - year.size() : 0, '0') + year;
}

// Digit by digit: a file of a million rows writes a date in each.
void AppendIsoDate(std::string& out, double serial) {
  const year_month_day date = DateOf(serial);
  const int year = static_cast<int>(date.year());
  if (year < 0 || year > 9999) {
    char text[32];
    std::snprintf(text, sizeof text, "%d-%02u-%02u", year, static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    out += text;
    return;
  }
  char text[] = "0000-00-00";
  const auto put = [&text](std::size_t end, unsigned value) {
    for (std::size_t at = end; value != 0; value /= 10) text[--at] = static_cast<char>('0' + value % 10);
  };
  put(4, static_cast<unsigned>(year));
  put(7, static_cast<unsigned>(date.month()));
  put(10, static_cast<unsigned>(date.day()));
  out.append(text, sizeof text - 1);
}

}  // namespace parvion
