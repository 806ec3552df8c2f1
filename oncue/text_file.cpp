#include "oncue/text_file.h"

#include "common/text/utf.h"

namespace oncue {

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    size_t len = 0;
    if (lead < 0x80)
      len = 1;
    else if ((lead & 0xE0) == 0xC0)
      len = 2;
    else if ((lead & 0xF0) == 0xE0)
      len = 3;
    else if ((lead & 0xF8) == 0xF0)
      len = 4;
    else
      return false;
    if (i + len > bytes.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char b = static_cast<unsigned char>(bytes[i + k]);
      if (b < 0x80 || b > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

TTextKind ClassifyText(std::string_view bytes) {
  auto starts = [&](std::string_view mark) {
    return bytes.size() >= mark.size() && bytes.substr(0, mark.size()) == mark;
  };
  if (bytes.empty()) return TTextKind::Ansi;
  if (starts("\xFF\xFE")) return TTextKind::Utf16Le;
  if (starts("\xFE\xFF")) return TTextKind::Utf16Be;
  if (starts("\xEF\xBB\xBF")) return TTextKind::Utf8Bom;
  return IsValidUtf8(bytes) ? TTextKind::Utf8 : TTextKind::Ansi;
}

std::u16string DecodeText(std::string_view bytes, const TAnsiDecoder& ansi) {
  std::u16string text;
  switch (ClassifyText(bytes)) {
    case TTextKind::Utf16Le: text = text::DecodeUtf16Bytes(bytes, text::ByteOrder::Little); break;
    case TTextKind::Utf16Be: text = text::DecodeUtf16Bytes(bytes, text::ByteOrder::Big); break;
    case TTextKind::Utf8Bom: text = text::Utf8ToUtf16(bytes.substr(3)); break;
    case TTextKind::Utf8: text = text::Utf8ToUtf16(bytes); break;
    // Without a decoder the bytes are read as UTF-8.
    case TTextKind::Ansi: text = ansi ? ansi(bytes, 0) : text::Utf8ToUtf16(bytes); break;
  }
  // Text ends at the first zero character, whatever the encoding.
  const size_t zero = text.find(u'\0');
  if (zero != std::u16string::npos) text.resize(zero);
  return text;
}

// Returns only lines closed by a line feed: "a\r\nb" gives just "a".
std::vector<std::u16string> TerminatedLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t lf = text.find(u'\n'); lf != std::u16string_view::npos; lf = text.find(u'\n', start)) {
    size_t end = lf;
    if (end > start && text[end - 1] == u'\r') --end;
    lines.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

}  // namespace oncue
