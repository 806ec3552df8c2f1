#include "oncue/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace oncue {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Length of the longest numeric prefix of `s` (after blanks); 0 when none.
// `complete` tells whether the whole text was consumed by it.
size_t NumericPrefix(std::u16string_view s, bool& complete) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    ++i;
    ++digits;
  }
  size_t end = digits ? i : 0;
  if (i < s.size() && s[i] == u'.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      ++i;
      ++digits;
    }
    if (digits) end = i;
  }
  if (digits && i == end && i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) ++j;
    size_t expDigits = 0;
    while (j < s.size() && IsDigit(s[j])) {
      ++j;
      ++expDigits;
    }
    if (expDigits) end = j;
  }
  complete = digits > 0 && end == s.size();
  return end;
}

// The numeric prefix found by NumericPrefix as a double. std::from_chars
// ignores the C runtime's locale, which the host process shares with every
// other library in it: the separator stays "." whatever another module set.
double ParsePrefix(std::u16string_view s, size_t len) {
  std::string ascii = AsciiOf(s.substr(0, len));
  size_t i = ascii.find_first_not_of(' ');
  if (i == std::string::npos) return 0.0;
  if (ascii[i] == '+') ++i;  // from_chars takes a "-" but no "+"
  double value = 0.0;
  const auto [end, error] = std::from_chars(ascii.data() + i, ascii.data() + ascii.size(), value);
  if (error == std::errc::result_out_of_range) {
    // As strtod: too large gives an infinity, too small a zero, with the sign.
    const size_t e = ascii.find_first_of("eE", i);
    const bool tiny = e != std::string::npos && ascii.find('-', e) != std::string::npos;
    const bool negative = ascii[i] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) value = -value;
  }
  return value;
}

}  // namespace

std::string AsciiOf(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

std::u16string FromAscii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::optional<double> StrictToFloat(std::u16string_view s) {
  bool complete = false;
  size_t len = NumericPrefix(s, complete);
  if (!complete) return std::nullopt;
  return ParsePrefix(s, len);
}

double LenientToFloat(std::u16string_view s) {
  bool complete = false;
  size_t len = NumericPrefix(s, complete);
  return ParsePrefix(s, len);
}

std::u16string FormatFixed(double x, int decimals) {
  if (x == 0) x = 0;  // no "-0"
  // std::to_chars writes "." whatever the C runtime's locale says.
  std::string buf(330 + static_cast<size_t>(std::max(decimals, 0)), '\0');  // 309 digits before the point at most
  const auto result =
      std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, std::max(decimals, 0));
  return FromAscii(std::string_view(buf.data(), static_cast<size_t>(result.ptr - buf.data())));
}

std::u16string FormatNumber(double x, int precision) {
  if (std::isfinite(x) && std::floor(x) == x) return FormatFixed(x, 0);
  return FormatFixed(x, precision);
}

std::optional<std::int64_t> ToInt64(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  int base = 10;
  if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  unsigned __int128 value = 0;
  const unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) + 1;
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    int d = -1;
    if (IsDigit(c))
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    if (d < 0) return std::nullopt;
    value = value * base + d;
    if (value > limit) return std::nullopt;
  }
  if (!negative && value == limit) return std::nullopt;
  if (negative) return static_cast<std::int64_t>(-static_cast<__int128>(value));
  return static_cast<std::int64_t>(value);
}

std::optional<std::int32_t> ToInt32(std::u16string_view s) {
  auto v = ToInt64(s);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*v);
}

std::int32_t ToInt32Or0(std::u16string_view s) { return ToInt32(s).value_or(0); }

std::u16string IntToText(std::int64_t v) { return FromAscii(std::to_string(v)); }

}  // namespace oncue
