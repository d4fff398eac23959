// SPDX-License-Identifier: MIT
#include "FixedText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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

constexpr std::array<Wide, MaxExactDigits + 1> PowersOfTen = [] {
  std::array<Wide, MaxExactDigits + 1> powers{};
  Wide power = 1;
  for (Wide& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// value x 10^digits rounded half to even, when it fits 64 bits and the value has a binary point
// within 128 bits. value = significand / 2^shift exactly, so the rounding is exact integer work.
std::optional<std::uint64_t> ScaledExactly(long double magnitude, int digits) {
  if (digits > MaxExactDigits || magnitude == 0) return std::nullopt;
  // The x87 format's bytes: the 64-bit significand with its integer bit, then sign and biased
  // exponent; read directly, they spare two library calls per number.
  std::uint64_t significand = 0;
  std::uint16_t biasedExponent = 0;
  std::memcpy(&significand, &magnitude, sizeof significand);
  std::memcpy(&biasedExponent, reinterpret_cast<const unsigned char*>(&magnitude) + sizeof significand,
              sizeof biasedExponent);
  // magnitude = significand x 2^(biasedExponent - 16383 - 63); subnormals fall outside the range.
  const int shift = 16383 + 63 - biasedExponent;
  if (shift < 1 || shift > 127) return std::nullopt;
  const Wide scaled = static_cast<Wide>(significand) * PowersOfTen[static_cast<std::size_t>(digits)];
  Wide whole = scaled >> shift;
  const Wide rest = scaled - (whole << shift);
  const Wide half = static_cast<Wide>(1) << (shift - 1);
  if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  if (whole > std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  return static_cast<std::uint64_t>(whole);
}

// Built in place and appended once: this runs for every figure of a file.
void AppendScaled(std::string& out, bool negative, std::uint64_t scaled, int digits) {
  std::array<char, 24> digitsText;
  const char* end = std::to_chars(digitsText.data(), digitsText.data() + digitsText.size(), scaled).ptr;
  const auto length = static_cast<std::size_t>(end - digitsText.data());
  const auto places = static_cast<std::size_t>(digits);
  std::array<char, 2 * MaxFixedDigits + 8> text;
  std::size_t at = 0;
  if (negative && scaled != 0) text[at++] = '-';
  if (length <= places) {
    text[at++] = '0';
    text[at++] = '.';
    at = static_cast<std::size_t>(std::fill_n(text.data() + at, places - length, '0') - text.data());
    at = static_cast<std::size_t>(std::copy_n(digitsText.data(), length, text.data() + at) - text.data());
  } else {
    at = static_cast<std::size_t>(std::copy_n(digitsText.data(), length - places, text.data() + at) -
                                  text.data());
    if (places > 0) {
      text[at++] = '.';
      at = static_cast<std::size_t>(
          std::copy_n(digitsText.data() + length - places, places, text.data() + at) - text.data());
    }
  }
  out.append(text.data(), at);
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
  if (std::isfinite(value)) {
    if (const auto scaled = ScaledExactly(std::fabs(value), digits)) {
      AppendScaled(out, std::signbit(value), *scaled, digits);
      return;
    }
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
