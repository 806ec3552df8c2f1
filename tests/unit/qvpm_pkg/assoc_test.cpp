/*
 * Checks edits to the association file, which is UTF-16 on disk: putAssoc and assoc convert on the
 * way in and out, so expectations can be written as plain text. Registering and unregistering
 * rewrite the numbered Filter entries without gaps. The last test covers the name conversion,
 * which touches no file.
 */
#include <gtest/gtest.h>

#include "qvpm/vxutils/convname.h"
#include "qvpm/vxutils/vxassoc.h"
#include "temp_folder.h"

namespace {

class Associations : public qvtest::TempFolder {
 protected:
  std::string root() const { return path(""); }
  std::string file() const { return path("user/user_assoc.ini"); }
  void putAssoc(const std::string& text) { put(file(), utf16(text)); }
  std::string assoc() const { return fromUtf16(get(file())); }
};

// A printf format: `%s` takes the entry number and each `%%` gives one percent sign. The command
// with its own quotes stands inside another pair of quotes.
const char kOpen[] = "Filter%s_open=\"\"%%VARNIX_PATH%%\\soft\\ed\\ed.exe\" \"%%1\"\"\n";

std::string openLine(int n) {
  char line[200];
  std::snprintf(line, sizeof line, kOpen, std::to_string(n).c_str());
  return line;
}

TEST_F(Associations, RegisterWithIconIndicesRenumbersAndAppends) {
  // Filter5 moves up to 3 and takes its icon line along, while Count and Filter0 are dropped. The
  // two new extensions then follow as 4 and 5, each with its own icon index.
  putAssoc("[Associations]\nCount=9\nFilter1=*.a\nFilter2=*.b\nFilter5=*.c\nFilter5.icon=i\nFilter0=*.z\n");
  ASSERT_FALSE(vxutils::RegisterAssoc(root(), {"txt:2", "log:3"}, "soft\\ed\\ed.exe", "soft\\ed\\ed.ico"));
  EXPECT_EQ(assoc(),
            "[Associations]\nFilter1=*.a\nFilter2=*.b\nFilter3=*.c\nFilter3.icon=i\n"
            "Filter4=*.txt\nFilter4.icon=%VARNIX_PATH%\\soft\\ed\\ed.ico,2\n" +
                openLine(4) + "Filter5=*.log\nFilter5.icon=%VARNIX_PATH%\\soft\\ed\\ed.ico,3\n" + openLine(5));
  // Read raw, because assoc() returns decoded text: the byte order mark must survive the rewrite.
  EXPECT_EQ(get(file()).substr(0, 2), "\xFF\xFE");
}

TEST_F(Associations, RegisterWithoutIndicesMakesOneMask) {
  // The file starts without a section, so registering has to create [Associations] as well.
  putAssoc("");
  ASSERT_FALSE(vxutils::RegisterAssoc(root(), {"txt", "log"}, "soft\\ed\\ed.exe", "soft\\ed\\ed.ico"));
  EXPECT_EQ(assoc(),
            "[Associations]\nFilter1=*.txt;*.log\nFilter1.icon=%VARNIX_PATH%\\soft\\ed\\ed.ico\n" + openLine(1));
}

TEST_F(Associations, MixedSpecificationsEndTheProcess) {
  putAssoc("");
  EXPECT_EXIT((void)vxutils::RegisterAssoc(root(), {"txt", "log:3"}, "p", "i"), ::testing::ExitedWithCode(1), "");
  // Both orders are tried, so the form of the first item alone does not settle the matter.
  EXPECT_EXIT((void)vxutils::RegisterAssoc(root(), {"txt:2", "log"}, "p", "i"), ::testing::ExitedWithCode(1), "");
}

TEST_F(Associations, UnregisterRemovesEveryEntryOfTheProgram) {
  // The command line of entry 2 stands before its mask, so the whole entry has to go whatever the
  // order of its lines. Filter3 then becomes 2, and [Other] is untouched.
  putAssoc("[Associations]\nFilter1=*.a\n" + openLine(2) + "Filter2=*.txt\nFilter3=*.b\nFilter4=*.log\n" + openLine(4) +
           "[Other]\nk=v\n");
  ASSERT_FALSE(vxutils::UnRegisterAssoc(root(), "soft\\ed\\ed.exe"));
  EXPECT_EQ(assoc(), "[Associations]\nFilter1=*.a\nFilter2=*.b\n[Other]\nk=v\n");
}

TEST_F(Associations, MissingFileIsAnErrorAndIsNotCreated) {
  EXPECT_TRUE(vxutils::RegisterAssoc(root(), {"txt"}, "p", "i"));
  EXPECT_TRUE(vxutils::UnRegisterAssoc(root(), "p"));
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(Associations, FileNotReadToItsEndIsLeftAsItWas) {
  // The overlong line stops the reading part way. Writing back what was read would cut the file
  // short, so the error has to come first and the bytes stay identical.
  const std::string original = utf16("[Associations]\nFilter1=" + std::string(70000, 'x') + "\n");
  put(file(), original);
  EXPECT_TRUE(vxutils::RegisterAssoc(root(), {"txt"}, "p", "i"));
  EXPECT_TRUE(vxutils::UnRegisterAssoc(root(), "p"));
  EXPECT_EQ(get(file()), original);
}

TEST(Convname, MaskEscapesAndCodePage) {
  // A name is worked through character by character and always ends with a newline, even when
  // empty. Escapes are octal: mask 0x41 turns `A` into 0, which is written as 128, or \200.
  const struct {
    std::string name;
    unsigned char mask;
    std::string out;
  } rows[] = {
      {"Ab", 0, "Ab\n"},    {"A", 0x41, "\\200\n"},  // 0 -> 128
      {" ", 0, "\\240\n"},                           // 32 -> 160
      {"\\", 0, "\\134\n"}, {"\xC3\x80", 0, "А\n"},  // U+00C0: low byte 192, the Cyrillic A
      {"Ая", 0, "Ая\n"},    {"€", 0, "\\210\n"},     // 0x88 in the code page
      {"中", 0, "-\n"},                              // U+4E2D: low eight bits
      {"\xFF", 0, "э\n"},                            // invalid byte: U+FFFD, low byte 0xFD
      {"", 0x5A, "\n"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(vxutils::ConvertName(row.name, row.mask), row.out) << row.name;
  }
}

}  // namespace
