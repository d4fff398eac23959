// SPDX-License-Identifier: MIT
#include "FixedText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace parvion {

namespace {

static_assert(std::numeric_limits<long double>::digits == 64, "extended real must be the x87 80-bit format");

// Wide enough for a 64-bit significand times 10^19; a compiler extension, so named once.
__extension__ using Wide = unsigned __int128;

constexpr int MaxExactDigits = 19;  // 10^19 times a 64-bit significand still fits 128 bits

constexpr std::array<std::uint64_t, MaxExactDigits + 1> PowersOfTen = [] {
  std::array<std::uint64_t, MaxExactDigits + 1> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// An extended real's parts, read from the x87 format's bytes directly: the 64-bit significand
// with its integer bit, then the sign and the biased exponent. value = significand x 2^-shift.
struct ExtendedParts {
  std::uint64_t Significand;
  int Shift;  // 16383 + 63 - the biased exponent
  bool Negative;
  bool Finite;
};

ExtendedParts PartsOf(long double value) {
  std::uint64_t significand = 0;
  std::uint16_t signAndExponent = 0;
  std::memcpy(&significand, &value, sizeof significand);
  std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&value) + sizeof significand,
              sizeof signAndExponent);
  const int biased = signAndExponent & 0x7FFF;
  return ExtendedParts{.Significand = significand,
                       .Shift = 16383 + 63 - biased,
                       .Negative = (signAndExponent & 0x8000) != 0,
                       .Finite = biased != 0x7FFF};
}

// |value| x 10^digits rounded half to even, as the whole part and the digits after the point.
struct Rounded {
  std::uint64_t Whole;
  std::uint64_t Fraction;  // below 10^digits
};

// Whether the rest below the last digit, as 64 bits below it, rounds the digit up: above a half, or
// a half with the digit odd.
bool RoundsUp(std::uint64_t rest, bool odd) {
  constexpr std::uint64_t half = std::uint64_t{1} << 63;
  return rest > half || (rest == half && odd);
}

// Exact integer work, for every value with a binary point within 128 bits (below 2^63 and above
// 2^-64): subnormals, infinities and the rest are the library's.
std::optional<Rounded> RoundedExactly(const ExtendedParts& parts, int digits) {
  if (digits > MaxExactDigits || !parts.Finite || parts.Shift < 1 || parts.Shift > 127) return std::nullopt;
  const std::uint64_t power = PowersOfTen[static_cast<std::size_t>(digits)];
  Rounded rounded{};
  std::uint64_t rest = 0;
  if (parts.Shift < 64) {
    // The whole part as it is, and the fraction as 64 bits times 10^digits: the digits, then the rest.
    rounded.Whole = parts.Significand >> parts.Shift;
    const Wide fraction = static_cast<Wide>(parts.Significand << (64 - parts.Shift)) * power;
    rounded.Fraction = static_cast<std::uint64_t>(fraction >> 64);
    rest = static_cast<std::uint64_t>(fraction);
  } else {
    // Below 1: value x 10^digits x 2^64 is the significand times 10^digits, shifted right by the rest.
    const Wide scaled = static_cast<Wide>(parts.Significand) * power;
    const int shift = parts.Shift - 64;
    const auto high = static_cast<std::uint64_t>(scaled >> 64);
    const auto low = static_cast<std::uint64_t>(scaled);
    rounded.Fraction = shift == 0 ? high : high >> shift;
    // Bits below the 64 kept only break a tie.
    rest = shift == 0 ? low : (high << (64 - shift)) | (low >> shift) | ((low << (64 - shift)) != 0 ? 1 : 0);
  }
  // 10^digits is even, so the last digit is the fraction's, or with no digits the whole part's.
  const bool odd = ((digits > 0 ? rounded.Fraction : rounded.Whole) & 1) != 0;
  if (RoundsUp(rest, odd) && ++rounded.Fraction == power) {
    rounded.Fraction = 0;
    ++rounded.Whole;
  }
  return rounded;
}

constexpr std::array<char, 200> DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes `count` digits of value before `end`, two at a time from the last.
char* WriteDigits(char* end, std::uint64_t value, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &DigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (count == 1) *--end = static_cast<char>('0' + value % 10);
  return end;
}

// Writes value's digits before `end`, one at least.
char* WriteWhole(char* end, std::uint64_t value) {
  for (; value >= 100; value /= 100) {
    end -= 2;
    std::memcpy(end, &DigitPairs[2 * (value % 100)], 2);
  }
  return WriteDigits(end, value, value >= 10 ? 2 : 1);
}

// Written from its last digit back, in one buffer, and appended once: this runs for every figure of
// a file. The whole part and the fraction are written apart, so that neither waits for the other.
void AppendRounded(std::string& out, bool negative, const Rounded& rounded, int digits) {
  std::array<char, MaxFixedDigits + 24> text;
  char* const end = text.data() + text.size();
  char* at = end;
  if (digits > 0) {
    at = WriteDigits(end, rounded.Fraction, digits);
    *--at = '.';
  }
  at = WriteWhole(at, rounded.Whole);
  if (negative && (rounded.Whole != 0 || rounded.Fraction != 0)) *--at = '-';
  out.append(at, static_cast<std::size_t>(end - at));
}

// A zero rounded from a small negative value prints as "-0.00": the sign says nothing then.
void DropSignOfZero(std::string_view& text) {
  if (!text.empty() && text.front() == '-' && text.find_first_not_of("0.", 1) == std::string_view::npos) {
    text.remove_prefix(1);
  }
}

}  // namespace

void AppendFixed(std::string& out, long double value, int digits) {
  if (value == 0) {
    AppendRounded(out, false, Rounded{}, digits);
    return;
  }
  // The common case in integers: the library's general conversion costs about ten times more.
  const ExtendedParts parts = PartsOf(value);
  if (const std::optional<Rounded> rounded = RoundedExactly(parts, digits)) {
    AppendRounded(out, parts.Negative, *rounded, digits);
    return;
  }
  // std::to_chars is locale-independent and rounds the exact binary value, halves to even.
  std::string buffer(std::numeric_limits<long double>::max_exponent10 + MaxFixedDigits + 8, '\0');
  const char* end =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits)
          .ptr;
  std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  DropSignOfZero(text);
  out += text;
}

std::string FormatFixed(long double value, int digits) {
  std::string text;
  AppendFixed(text, value, digits);
  return text;
}

std::string FormatTrimmed(long double value, int digits) {
  std::string text = FormatFixed(value, digits);
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string GroupThousands(std::string figure) {
  const std::size_t digits = figure.find_first_of("0123456789");
  if (digits == std::string::npos) return figure;
  std::size_t end = std::min(figure.find('.'), figure.size());
  while (end > digits + 3) {
    end -= 3;
    figure.insert(end, 1, ',');
  }
  return figure;
}

}  // namespace parvion
