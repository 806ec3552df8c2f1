#include "common/text/utf.h"

#include <gtest/gtest.h>

namespace {

using text::ByteOrder;

struct Utf8Case {
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf, Utf8ToUtf16ReplacesEveryBadSequence) {
  const Utf8Case cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"Ошибка", u"Ошибка"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // four-byte form to a surrogate pair
      {"a\xFF"
       "b",
       u"a\uFFFDb"},                    // byte that starts nothing
      {"\xC0\xAF", u"\uFFFD"},          // overlong slash
      {"\xED\xA0\x80", u"\uFFFD"},      // surrogate encoded in UTF-8
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // above U+10FFFF
      {"\xE2\x82", u"\uFFFD"},          // truncated at the end
      {"\xE2\x82x", u"\uFFFDx"},        // truncated before an ASCII byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
  }
}

TEST(Utf, Utf16ToUtf8RoundTripsAndReplacesLoneSurrogates) {
  EXPECT_EQ(text::Utf16ToUtf8(u"Пакет \U0001F600"), "Пакет \xF0\x9F\x98\x80");
  EXPECT_EQ(text::Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(text::Utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
}

TEST(Utf, DecodeUtf16BytesHonoursByteOrderMarks) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } const cases[] = {
      {std::string("\xFF\xFE"
                   "a\0b\0",
                   6),
       u"ab"},
      {std::string("\xFE\xFF\0a\0b", 6), u"ab"},
      {std::string("a\0b\0", 4), u"ab"},  // no mark: little-endian
      {std::string("a\0b", 3), u"a"},     // trailing odd byte dropped
      {std::string("\xFF\xFE", 2), u""},
      {std::string("\x1F\x04", 2), u"\u041F"},  // П
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::DecodeUtf16Bytes(c.bytes), c.text);
  }
  EXPECT_EQ(text::DecodeUtf16Bytes(std::string("\0a", 2), ByteOrder::Big), u"a");
}

TEST(Utf, EncodeUtf16LeWritesMarkOnRequest) {
  EXPECT_EQ(text::EncodeUtf16Le(u"a\u041F", true), std::string("\xFF\xFE"
                                                               "a\0\x1F\x04",
                                                               6));
  EXPECT_EQ(text::EncodeUtf16Le(u"a", false), std::string("a\0", 2));
  EXPECT_TRUE(text::HasUtf8Bom("\xEF\xBB\xBFx"));
  EXPECT_FALSE(text::HasUtf8Bom("\xEF\xBB"));
}

}  // namespace
