/*
 * Tests the helpers that classify a file and shape its path, mostly through tables of input and
 * expected result. TakeTypeKey is the one that also rewrites its argument, so its test checks the
 * path as well as the key. The others only return a value: whether content looks like text, a
 * file's title, and a path relative to a folder.
 */
#include "pickora/file_type.h"

#include <gtest/gtest.h>

namespace pickora {
namespace {

// A dot counts only after the last separator, slash or backslash. A name ending in a dot has an
// empty key, which differs from having no extension.
TEST(FileType, TypeKeyFromPath) {
  struct Row {
    std::u16string path, key, pathAfter;
  } rows[] = {
      {u"C:\\d\\Read.ME", u"me", u"C:\\d\\Read.me"},
      {u"C:\\d\\Makefile", u"(no ext)", u"C:\\d\\Makefile"},
      {u"C:\\d.x\\Makefile", u"(no ext)", u"C:\\d.x\\Makefile"},
      {u"C:/d.x/Makefile", u"(no ext)", u"C:/d.x/Makefile"},
      {u"a.tar.GZ", u"gz", u"a.tar.gz"},
      {u"Файл.ТХТ", u"тхт", u"Файл.тхт"},
      {u"name.", u"", u"name."},
      {u"", u"(no ext)", u""},
  };
  // Taken by value and copied again, since the call lower-cases the extension inside the path it
  // is given.
  for (Row row : rows) {
    std::u16string path = row.path;
    EXPECT_EQ(TakeTypeKey(path), row.key);
    EXPECT_EQ(path, row.pathAfter);
  }
}

TEST(FileType, ContentCheck) {
  using namespace std::string_literals;
  // The s suffix keeps heads with a zero byte whole; a plain literal would end there. A zero byte
  // means binary unless a UTF-16 byte order mark comes first, and bytes from 0x80 up do not count
  // against text.
  struct Row {
    std::uint64_t size;
    std::string head;
    bool text;
  } rows[] = {
      {0, "", true},
      {5, "hello", true},
      {6, "a\tb\r\n", true},
      {3, "a\0b"s, false},
      {3, "\xEF\xBB\xBF"s, true},
      {4, "\xFF\xFE\x41\x00"s, true},
      {4, "\xFE\xFF\x00\x41"s, true},
      {2, "\x1B["s, false},
      {300, std::string(255, 'a') + "\x01", true},  // only the first 255 bytes count
      {3, "\x80\xC0\xFF"s, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LooksLikeText(row.size, row.head), row.text) << row.head;
  }
}

TEST(FileType, FileTitle) {
  EXPECT_EQ(FileTitle(u"C:\\Tools\\Ed.Main.exe"), u"Ed.Main");
  EXPECT_EQ(FileTitle(u"ed"), u"ed");
  EXPECT_EQ(FileTitle(u"..\\x.d\\run"), u"run");
}

TEST(FileType, RelativeForm) {
  const std::u16string folder = u"c:\\tools\\pick\\";
  struct Row {
    std::u16string path;
    std::optional<std::u16string> relative;
  } rows[] = {
      {u"c:\\tools\\other\\a.exe", u"..\\other\\a.exe"},
      {u"c:\\tools\\pic2\\a.exe", u"..\\pic2\\a.exe"},
      {u"C:\\Tools\\Other\\A.EXE", u"..\\other\\a.exe"},
      {u"c:\\x\\y.exe", u"..\\..\\x\\y.exe"},
      {u"c:\\tools\\pick\\sub\\a.exe", std::nullopt},
      {u"d:\\a.exe", std::nullopt},
      {u".\\a.exe", std::nullopt},
      {u"c:\\tools", u"..\\..\\tools"},
      {u"c:" + std::u16string(600, u'a'), std::nullopt},
  };
  // Only whole shared folders count: pic2 and pick share letters, but the common part ends at
  // c:\tools\, giving one step up. Results are lower-cased. Paths inside the folder, on another
  // drive or already relative have no such form.
  for (const Row& row : rows) {
    EXPECT_EQ(RelativeForm(row.path, folder), row.relative);
  }
  EXPECT_EQ(RelativeForm(u"c:\\a.exe", u".\\x\\"), std::nullopt);
}

}  // namespace
}  // namespace pickora
