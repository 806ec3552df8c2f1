/*
 * Writes text as a JSON string literal, one UTF-8 sequence at a time. AppendJsonString asks
 * sequenceLength how many bytes belong together, then replaces, escapes or copies them. ASCII goes
 * through appendAscii, which picks the short escapes, the numeric ones or the plain character.
 */
#include "tools/qvrepo/json_text.h"

#include <cstdint>
#include <cstdio>

namespace qvrepo {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence at the start of `s`, 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t sequenceLength(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  // 0xC0 and 0xC1 are left out because they could only start overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 followed by less than A0 would be overlong, and ED followed by more than 9F a surrogate:
    // ED A0 80 would be U+D800.
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 followed by less than 90 would be overlong; F4 followed by more than 8F would pass
    // U+10FFFF.
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // The size is tested first, so a sequence cut off by the end of the text is not read past it.
  if (s.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

void appendEscape(std::string& out, unsigned code) {
  // Holds the backslash, the "u", four digits and the terminating zero, 7 bytes for the codes
  // passed here.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
  out += buffer;
}

void appendAscii(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '<':
    case '>':
    case '&': appendEscape(out, static_cast<unsigned>(c)); return;
    default: break;
  }
  if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
    appendEscape(out, static_cast<unsigned char>(c));
  } else {
    out += c;
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    const std::size_t length = sequenceLength(text);
    if (length == 0) {
      out += kReplacement;
      // Only one byte is skipped, so reading picks up again at the next valid one: E2 82 41 gives
      // two replacement characters and then "A".
      text.remove_prefix(1);
      continue;
    }
    const std::string_view sequence = text.substr(0, length);
    if (length == 1) {
      appendAscii(out, sequence[0]);
    } else if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9") {
      // JSON allows both characters raw, but older JavaScript treats them as line ends inside
      // string literals.
      appendEscape(out, sequence[2] == '\xA8' ? 0x2028 : 0x2029);
    } else {
      out += sequence;
    }
    text.remove_prefix(length);
  }
  out += '"';
}

}  // namespace qvrepo
