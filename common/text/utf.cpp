#include "common/text/utf.h"

namespace text {
namespace {

// Expects a code point that is no surrogate and at most U+10FFFF. For example U+20AC takes the
// three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at `i`; advances `i` past it (or past one byte
// when it is invalid) and returns the code point or U+FFFD.
char32_t nextUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length = 0;
  char32_t cp = 0;
  // The smallest value that needs this length. C0 AF decodes to 0x2F, which is below 0x80, and is
  // thus refused as overlong.
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return kReplacementChar;
  }
  for (int k = 1; k < length; ++k) {
    if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      // The byte that broke the sequence is not consumed, as it may begin the next character: E2
      // 82 41 gives one U+FFFD and then "A".
      i += k;  // the bytes read so far form one bad sequence
      return kReplacementChar;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  // Advancing before the value check consumes the whole sequence, so ED A0 80, an encoded
  // surrogate, gives one U+FFFD and not three.
  i += length;
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return kReplacementChar;
  }
  return cp;
}

}  // namespace

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
    return;
  }
  // For example U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten
  // bits 0x200 give DE00.
  cp -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // No sequence yields more units than it has bytes (four bytes give two units), so the text never
  // outgrows this reservation.
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    AppendUtf16(out, nextUtf8(utf8, i));
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3 / 2);
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacementChar;
    }
    appendUtf8(out, cp);
  }
  return out;
}

std::u16string DecodeUtf16Bytes(std::string_view bytes, ByteOrder fallback) {
  ByteOrder order = fallback;
  size_t start = 0;
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
      order = ByteOrder::Little, start = 2;
    } else if (b0 == 0xFE && b1 == 0xFF) {
      order = ByteOrder::Big, start = 2;
    }
  }
  std::u16string out;
  out.reserve((bytes.size() - start) / 2);
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[order == ByteOrder::Little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[order == ByteOrder::Little ? i + 1 : i]);
    out.push_back(static_cast<char16_t>(lo | (hi << 8)));
  }
  return out;
}

std::string EncodeUtf16Le(std::u16string_view text, bool withBom) {
  std::string out;
  out.reserve(text.size() * 2 + 2);
  if (withBom) {
    out += "\xFF\xFE";
  }
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

bool HasUtf8Bom(std::string_view bytes) { return bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF"; }

}  // namespace text
