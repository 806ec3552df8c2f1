/*
 * Lower-cases ASCII, Latin-1 and basic Cyrillic letters by adding fixed offsets to their code
 * units, and leaves other characters as they are.
 */
#include "common/text/case.h"

#include "common/text/utf.h"

namespace text {

std::u16string LowerCase(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    // 0xD7 is the multiplication sign and has no small form.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F)) {
      c = static_cast<char16_t>(c + 0x20);
    } else if (c >= 0x400 && c <= 0x40F) {
      c = static_cast<char16_t>(c + 0x50);  // Ѐ..Џ -> ѐ..џ
    }
  }
  return out;
}

std::string LowerCaseUtf8(std::string_view s) {
  return Utf16ToUtf8(LowerCase(Utf8ToUtf16(s)));
}

}  // namespace text
