/*
 * Encodes a name one character at a time: each becomes a single byte, is combined with the mask,
 * and is printed either as an octal escape or as a character.
 */
#include "qvpm/vxutils/convname.h"

#include <cstdio>

#include "common/text/cp1251.h"
#include "common/text/utf.h"
#include "deploy_settings.h"
#include "qvpm/u/console.h"
#include "qvpm/uini/helpers.h"

namespace vxutils {
namespace {

unsigned char toCp1251(char32_t cp) {
  if (cp < 0x10000) {
    const std::u16string one(1, static_cast<char16_t>(cp));
    const std::string byte = text::Utf16ToCp1251(one);
    // A "?" counts as a real result only for "?" itself; for another character it is taken as no
    // match and the low byte is used.
    if (byte.size() == 1 && (byte[0] != '?' || cp == U'?')) {
      return static_cast<unsigned char>(byte[0]);
    }
  }
  return static_cast<unsigned char>(cp & 0xFF);  // not in the code page
}

}  // namespace

std::string ConvertName(std::string_view name, unsigned char mask) {
  std::string out;
  for (size_t at = 0; at < name.size();) {
    const uini::Rune rune = uini::DecodeRune(name, at);
    at += rune.length;
    unsigned result = toCp1251(rune.cp) ^ mask;
    // The shifted values are 128 to 160, inside the escaped range below, so 10 becomes 138 and
    // prints as "\212".
    if (result <= 32) {
      result += 128;
    }
    if (result == 92 || (result >= 127 && result <= 191)) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%o", result);
      out += octal;
    } else {
      out += text::Utf16ToUtf8(std::u16string(1, text::Cp1251ToChar(static_cast<unsigned char>(result))));
    }
  }
  return out + "\n";
}

void Convname(std::string_view name) { u::WriteOut(ConvertName(name, deploy::kNameMask)); }

}  // namespace vxutils
