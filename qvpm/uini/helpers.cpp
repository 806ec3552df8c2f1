/*
 * Decodes single UTF-8 code points, trims Unicode white space and ends the process with a message.
 * Trimming works on bytes: each pass asks how long the blank at one end is, zero meaning none, and
 * cuts that much, so blanks of different lengths may be mixed. The result is a view into the text
 * given, which must outlive it.
 */
#include "qvpm/uini/helpers.h"

#include <cstdlib>
#include <string>

#include "qvpm/u/console.h"
#include "qvpm/u/quit.h"

namespace uini {
namespace {

constexpr std::string_view kWideBlanks[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

bool isAsciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Every wide blank starts and ends with a byte of 0x80 or more: an ASCII byte at
// that end settles the question without the table.
bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

size_t leadingBlank(std::string_view s) {
  if (s.empty()) {
    return 0;
  }
  if (isAscii(s.front())) {
    return isAsciiBlank(s.front()) ? 1 : 0;
  }
  for (std::string_view blank : kWideBlanks) {
    if (s.starts_with(blank)) {
      return blank.size();
    }
  }
  return 0;
}

size_t trailingBlank(std::string_view s) {
  if (s.empty()) {
    return 0;
  }
  if (isAscii(s.back())) {
    return isAsciiBlank(s.back()) ? 1 : 0;
  }
  for (std::string_view blank : kWideBlanks) {
    if (s.ends_with(blank)) {
      return blank.size();
    }
  }
  return 0;
}

}  // namespace

// `at` must lie inside `s`, as the first byte is read unchecked. The lead byte gives the length
// and the top bits, and each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82,
// then 0x20AC, with length 3.
Rune DecodeRune(std::string_view s, size_t at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) {
    return {b0, 1};
  }
  size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  // A cut-off sequence costs one byte, so a caller stepping by the length looks at the next byte
  // afresh.
  if (at + length > s.size()) {
    return {0xFFFD, 1};
  }
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[at + k]);
    if ((b & 0xC0) != 0x80) {
      return {0xFFFD, 1};
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms are refused: C0 80 gives 0, below the minimum of 0x80. So are surrogates and
  // values past U+10FFFF.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {0xFFFD, 1};
  }
  return {cp, length};
}

std::string_view TrimWideSpace(std::string_view s) {
  // Most lines start and end with a letter: settled by one byte at each end.
  while (!s.empty()) {
    const size_t n = isAscii(s.front()) ? (isAsciiBlank(s.front()) ? 1 : 0) : leadingBlank(s);
    if (n == 0) {
      break;
    }
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    const size_t n = isAscii(s.back()) ? (isAsciiBlank(s.back()) ? 1 : 0) : trailingBlank(s);
    if (n == 0) {
      break;
    }
    s.remove_suffix(n);
  }
  return s;
}

void fatal(std::string_view message) {
  u::WriteErr("Ошибка: " + std::string(message) + "\n");
  u::Quit(1);
}

}  // namespace uini
