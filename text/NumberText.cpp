// SPDX-License-Identifier: MIT
#include "NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "IntegralPower.h"

namespace parvion {

static_assert(std::numeric_limits<long double>::digits == 64, "extended real must be the x87 80-bit format");

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1-based position of index i, saturated so that texts beyond int range still report an error.
int Position(std::size_t i) {
  return i >= static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                        : static_cast<int>(i + 1);
}

// The digits of a finite non-zero magnitude rounded to 15 significant digits the display way:
// first to 18 significant digits, then up when the sixteenth is 5 or more.
struct Decimal15 {
  std::array<char, 15> Digits;
  int Exponent;  // value = 0.d1d2...d15 x 10^Exponent
};

Decimal15 ToDecimal15(long double magnitude) {
  std::array<char, 64> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                 std::chars_format::scientific, 17)
                       .ptr;
  // buffer holds d.ddddddddddddddddde[+-]x
  std::array<char, 18> digits{};
  digits[0] = buffer[0];
  for (std::size_t i = 1; i < digits.size(); ++i) digits[i] = buffer[i + 1];
  int exponent = 0;
  const char* e = buffer.data() + 19;  // the 'e'
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  Decimal15 result{};
  std::copy_n(digits.begin(), result.Digits.size(), result.Digits.begin());
  result.Exponent = exponent + 1;
  if (digits[15] >= '5') {
    std::size_t i = result.Digits.size();
    while (i > 0 && result.Digits[i - 1] == '9') result.Digits[--i] = '0';
    if (i > 0) {
      ++result.Digits[i - 1];
    } else {
      result.Digits[0] = '1';
      ++result.Exponent;
    }
  }
  return result;
}

}  // namespace

RealParse ParseReal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

  // What an erroneous text still yields: its mantissa digits as one integer, point ignored,
  // held within the accepted range however many digits there are.
  long double digitsValue = 0;
  const auto addDigit = [&digitsValue](char digit) {
    digitsValue = std::min(digitsValue * 10 + (digit - '0'), LargestReal);
  };
  auto fail = [&](std::size_t at) { return RealParse{digitsValue, Position(at)}; };
  if (i == text.size()) return fail(i);

  std::string mantissa;
  std::int64_t fractionDigits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    mantissa += text[i];
    addDigit(text[i]);
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      mantissa += text[i];
      addDigit(text[i]);
      ++fractionDigits;
    }
  }
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negativeExponent = text[i++] == '-';
    if (i == text.size() || !IsDigit(text[i])) return fail(i);
    constexpr std::int64_t saturation = 1'000'000'000;  // far beyond any finite long double
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (exponent < saturation) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return fail(i);

  const auto firstSignificant = mantissa.find_first_not_of('0');
  if (firstSignificant == std::string::npos) return RealParse{negative ? -0.0L : 0.0L, 0};
  const std::string_view significant = std::string_view(mantissa).substr(firstSignificant);
  const std::int64_t scale = exponent - fractionDigits;
  // Decimal exponent of the leading significant digit decides overflow and underflow.
  const std::int64_t leadingExponent = scale + static_cast<std::int64_t>(significant.size()) - 1;
  // A finite text too large to show is never accepted: the window would show it as INF, which no
  // box reads back.
  if (leadingExponent > std::numeric_limits<double>::max_exponent10) return fail(text.size());
  long double value = 0;
  if (leadingExponent >= std::numeric_limits<long double>::min_exponent10 - 25) {
    const std::string normalized = std::string(significant) + 'e' + std::to_string(scale);
    const auto [ptr, ec] = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) value = 0;
  }
  if (value > LargestReal) return fail(text.size());
  return RealParse{negative ? -value : value, 0};
}

IntegerParse ParseInteger(std::string_view text) {
  // One or two plain digits, as a file's every frequency is, read at once: what the loop below
  // reads of them too.
  const auto plain = [&text](std::size_t at) { return static_cast<unsigned char>(text[at] - '0'); };
  if (text.size() == 1 && plain(0) < 10) return IntegerParse{plain(0), 0};
  if (text.size() == 2 && plain(0) < 10 && plain(1) < 10) return IntegerParse{plain(0) * 10 + plain(1), 0};
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

  std::uint32_t accumulated = 0;
  auto fail = [&](std::size_t at) {
    return IntegerParse{static_cast<std::int32_t>(accumulated), Position(at)};
  };

  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }

  const std::size_t firstDigit = i;
  if (hex) {
    int significantDigits = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
      if (accumulated != 0 || HexDigit(text[i]) != 0) ++significantDigits;
      if (significantDigits > 8) return fail(i);
      accumulated = accumulated * 16 + static_cast<std::uint32_t>(HexDigit(text[i]));
    }
    if (i == firstDigit || i != text.size()) return fail(i);
    // The bit pattern is the value; a sign before a hexadecimal number is not applied.
    return IntegerParse{static_cast<std::int32_t>(accumulated), 0};
  }

  const std::uint32_t limit = negative ? 2147483648U : 2147483647U;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const auto digit = static_cast<std::uint32_t>(text[i] - '0');
    if (accumulated > (limit - digit) / 10) return fail(i);
    accumulated = accumulated * 10 + digit;
  }
  if (i == firstDigit || i != text.size()) return fail(i);
  const auto magnitude = static_cast<std::int64_t>(accumulated);
  return IntegerParse{static_cast<std::int32_t>(negative ? -magnitude : magnitude), 0};
}

double ToNearestDouble(long double value) {
  constexpr auto largest = static_cast<long double>(std::numeric_limits<double>::max());
  // Beyond the largest double a plain conversion is undefined; the nearest double is infinity.
  if (value > largest) return std::numeric_limits<double>::infinity();
  if (value < -largest) return -std::numeric_limits<double>::infinity();
  return static_cast<double>(value);
}

double RoundToDigits(double value, int digit) {
  const auto factor = static_cast<double>(IntegralPower(10, digit));
  const long double quotient = static_cast<long double>(value) / factor;
  // Past 2^63 the quotient has no fraction left to round, and the 64-bit step cannot hold it.
  constexpr long double limit = 9223372036854775808.0L;
  if (!(std::fabs(quotient) < limit)) return value;
  // The default rounding mode rounds halves to even.
  const auto whole = static_cast<std::int64_t>(std::nearbyint(quotient));
  return static_cast<double>(static_cast<long double>(whole) * factor);
}

std::string FormatDisplay(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  // A whole value below 10^15 has at most 15 digits and prints exactly as an integer. Rounded
  // results are nearly always such, and this spares them the general decimal conversion.
  if (std::fabs(value) < 1e15L && value == std::trunc(value)) {
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.begin(), buffer.end(), static_cast<long long>(value)).ptr;
    return std::string(buffer.begin(), end);
  }
  std::string text = std::signbit(value) ? "-" : "";
  const Decimal15 decimal = ToDecimal15(std::fabs(value));
  std::string_view digits(decimal.Digits.data(), decimal.Digits.size());
  digits = digits.substr(0, digits.find_last_not_of('0') + 1);
  const int e = decimal.Exponent;
  if (e >= -3 && e <= 15) {
    if (e > 0) {
      const auto whole = static_cast<std::size_t>(e);
      text += digits.substr(0, whole);
      if (digits.size() < whole) text.append(whole - digits.size(), '0');
      if (digits.size() > whole) {
        text += '.';
        text += digits.substr(whole);
      }
    } else {
      text += "0.";
      text.append(static_cast<std::size_t>(-e), '0');
      text += digits;
    }
    return text;
  }
  text += digits[0];
  if (digits.size() > 1) {
    text += '.';
    text += digits.substr(1);
  }
  text += 'E';
  text += std::to_string(e - 1);
  return text;
}

std::string FormatInteger(std::int32_t value) { return std::to_string(value); }

std::string FormatFileReal(long double value) {
  constexpr std::size_t width = 23;
  if (std::isnan(value) || std::isinf(value)) {
    const std::string word = std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
    return std::string(width - word.size(), ' ') + word;
  }
  std::string text(1, std::signbit(value) && value != 0 ? '-' : ' ');
  int exponent = 0;
  if (value == 0) {
    text += "0.00000000000000";
  } else {
    const Decimal15 decimal = ToDecimal15(std::fabs(value));
    text += decimal.Digits[0];
    text += '.';
    text.append(decimal.Digits.data() + 1, 14);
    exponent = decimal.Exponent - 1;
  }
  text += 'E';
  text += exponent < 0 ? '-' : '+';
  const std::string digits = std::to_string(std::abs(exponent));
  text.append(4 - digits.size(), '0');
  text += digits;
  return text;
}

}  // namespace parvion
