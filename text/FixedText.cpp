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

// whole + rest / 2^64 rounded half to even; nothing when it leaves 64 bits.
std::optional<std::uint64_t> RoundedHalfToEven(std::uint64_t whole, std::uint64_t rest) {
  constexpr std::uint64_t half = std::uint64_t{1} << 63;
  if (rest > half || (rest == half && (whole & 1) != 0)) {
    if (whole == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    ++whole;
  }
  return whole;
}

// |value| x 10^digits rounded half to even, when it fits 64 bits and the value has a binary point
// within 128 bits: exact integer work. Subnormals fall outside the range.
std::optional<std::uint64_t> ScaledExactly(const ExtendedParts& parts, int digits) {
  if (digits > MaxExactDigits || !parts.Finite || parts.Shift < 1 || parts.Shift > 127) return std::nullopt;
  const std::uint64_t power = PowersOfTen[static_cast<std::size_t>(digits)];
  if (parts.Shift < 64) {
    // 1 or more, the usual figure: its whole part scaled, and its fraction as 64 bits times 10^digits.
    const std::uint64_t whole = parts.Significand >> parts.Shift;
    const Wide fraction = static_cast<Wide>(parts.Significand << (64 - parts.Shift)) * power;
    std::uint64_t scaled = 0;
    if (__builtin_mul_overflow(whole, power, &scaled) ||
        __builtin_add_overflow(scaled, static_cast<std::uint64_t>(fraction >> 64), &scaled)) {
      return std::nullopt;
    }
    return RoundedHalfToEven(scaled, static_cast<std::uint64_t>(fraction));
  }
  const Wide scaled = static_cast<Wide>(parts.Significand) * power;
  const int shift = parts.Shift - 64;  // below 1: scaled / 2^64 / 2^shift
  const auto high = static_cast<std::uint64_t>(scaled >> 64);
  const auto low = static_cast<std::uint64_t>(scaled);
  if (shift == 0) return RoundedHalfToEven(high, low);
  // The bits shifted out, as 64 bits below the point; any that fall further still only break a tie.
  const std::uint64_t rest = (high << (64 - shift)) | (low >> shift);
  const std::uint64_t further = (low << (64 - shift)) != 0 ? 1 : 0;
  return RoundedHalfToEven(high >> shift, rest | further);
}

constexpr std::array<char, 200> DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the last `count` digits of value before `end`, two at a time, and takes them off it.
char* WriteDigits(char* end, std::uint64_t& value, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &DigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return end;
}

// Written from its last digit back, in one buffer, and appended once: this runs for every figure of
// a file.
void AppendScaled(std::string& out, bool negative, std::uint64_t scaled, int digits) {
  std::array<char, MaxFixedDigits + 24> text;
  char* const end = text.data() + text.size();
  const bool withSign = negative && scaled != 0;
  char* at = WriteDigits(end, scaled, digits);
  if (digits > 0) *--at = '.';
  int whole = 1;
  for (std::uint64_t rest = scaled; rest >= 10; rest /= 10) ++whole;
  at = WriteDigits(at, scaled, whole);
  if (withSign) *--at = '-';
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
    AppendScaled(out, false, 0, digits);
    return;
  }
  // The common case in integers: the library's general conversion costs about ten times more.
  const ExtendedParts parts = PartsOf(value);
  if (const auto scaled = ScaledExactly(parts, digits)) {
    AppendScaled(out, parts.Negative, *scaled, digits);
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
