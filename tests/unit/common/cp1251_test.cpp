#include "common/text/cp1251.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1251, MapsBothHalvesOfTheCodePage) {
  struct Case {
    unsigned char byte;
    char16_t ch;
  } const cases[] = {
      {'A', u'A'},  {0xC0, u'А'}, {0xFF, u'я'}, {0xA8, u'Ё'},
      {0xB8, u'ё'}, {0x88, u'€'}, {0xB9, u'№'}, {0x98, char16_t(0x98)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::Cp1251ToChar(c.byte), c.ch) << int(c.byte);
  }
}

TEST(Cp1251, RoundTripsEveryByteAndMarksForeignCharacters) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(text::Utf16ToCp1251(text::Cp1251ToUtf16(all)), all);
  // U+4E2D has no byte in this code page, so a question mark takes its place.
  EXPECT_EQ(text::Utf16ToCp1251(u"Да\u4E2D"), "\xC4\xE0?");
}

}  // namespace
