// Small text helpers of the INI library: UTF-8 code points and white space.
#pragma once
#include <string_view>

namespace uini {

// The code point at `at` and its length in bytes; an invalid byte gives U+FFFD
// with length 1.
struct Rune {
  char32_t cp;
  size_t length;
};
Rune DecodeRune(std::string_view s, size_t at);

// Drops leading and trailing Unicode white space (the ASCII blanks, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::string_view TrimWideSpace(std::string_view s);

// The same. Inline for the common case, blanks and tabs around printable
// ASCII, which the parser meets on almost every line.
inline std::string_view TrimSpace(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && blank(s.back())) {
    s.remove_suffix(1);
  }
  const auto plain = [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; };
  if (s.empty() || (plain(s.front()) && plain(s.back()))) {
    return s;
  }
  return TrimWideSpace(s);
}

// The error routine of the INI library: "Ошибка: " and the message on the error
// stream, exit status 1.
[[noreturn]] void fatal(std::string_view message);

}  // namespace uini
