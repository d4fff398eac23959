// SPDX-License-Identifier: MIT
#include "MessageText.h"

#include <array>

namespace parvion {

namespace {

// Makes input text fit for a message: Shown walks the bytes up to the limit below and passes each
// through AppendVisibly, and Quoted wraps that result. The limit counts characters of the source,
// so an escape counts as one however long it prints.
constexpr std::size_t QuotedCharacters = 40;

void AppendVisibly(std::string& out, char c) {
  switch (c) {
    case '\0':
      out += "\\0";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  const auto byte = static_cast<unsigned char>(c);
  // Bytes from 0x80 up fall through unchanged, which keeps multi-byte UTF-8 whole; 0x1B comes out
  // as \x1b.
  if (byte < 0x20 || byte == 0x7F) {
    constexpr std::array<char, 16> Hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out += "\\x";
    out += Hex[byte >> 4];
    out += Hex[byte & 0xF];
    return;
  }
  out += c;
}

}  // namespace

std::string Shown(std::string_view text) {
  std::string out;
  std::size_t characters = 0;
  for (const char c : text) {
    // A UTF-8 character is cut before its first byte only, never inside.
    const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // Exactly 40 characters get no ellipsis; only a 41st start byte brings it.
    if (starts && ++characters > QuotedCharacters) {
      out += "\u2026";
      break;
    }
    AppendVisibly(out, c);
  }
  return out;
}

std::string Quoted(std::string_view text) { return "'" + Shown(text) + "'"; }

}  // namespace parvion
