#include <gtest/gtest.h>

#include "oncue/commands.h"
#include "oncue/registry.h"
#include "runner.h"
#include "test_text.h"

namespace oncue {
namespace {
using testing::FakeSystem;
using testing::N;
using testing::U;

using testing::Runner;

// With wide set, the value goes into the 64-bit view, which scripts reach through roots ending in
// 64.
void Put(Runner& r, TRegRoot root, bool wide, const char16_t* path, const char16_t* name, std::uint32_t type,
         std::string data) {
  r.sys.reg[{root, wide, path, name}] = TRegValue{type, std::move(data)};
}

// Copies the UTF-16 units as raw bytes, two for each unit. No terminator is added, so callers
// include the zeros they want stored.
std::string Wide(const std::u16string& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2); }

TEST(Registry, ParseKeyRows) {
  // Root names are matched in upper case only, and a root without a subkey is refused.
  EXPECT_FALSE(ParseKey(u"hklm\\SOFTWARE"));
  EXPECT_FALSE(ParseKey(u"HKCU"));
  EXPECT_FALSE(ParseKey(u"HKXX\\a"));
  const auto k = ParseKey(u"HKEY_CURRENT_USER64\\Software\\X");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->root, TRegRoot::CurrentUser);
  EXPECT_TRUE(k->wide);
  EXPECT_EQ(k->rest, u"Software\\X");
  EXPECT_FALSE(ParseKey(u"HKLM\\x")->wide);
}

TEST(Registry, ReadFormatsAndViews) {
  Runner r;
  const std::uint32_t ff = 255, all = 0xFFFFFFFF;
  Put(r, TRegRoot::CurrentUser, false, u"Software\\X", u"D", kRegDword,
      std::string(reinterpret_cast<const char*>(&ff), 4));
  Put(r, TRegRoot::CurrentUser, false, u"Software\\X", u"M", kRegDword,
      std::string(reinterpret_cast<const char*>(&all), 4));
  Put(r, TRegRoot::CurrentUser, false, u"Software\\X", u"B", kRegBinary, "\x01\xAB");
  Put(r, TRegRoot::CurrentUser, false, u"Software\\X", u"Multi", kRegMultiSz, Wide(std::u16string(u"a\0bc\0\0", 6)));
  Put(r, TRegRoot::CurrentUser, false, u"Software\\X", u"Odd", 11, "");
  Put(r, TRegRoot::LocalMachine, true, u"SOFTWARE\\X", u"Name", kRegSz, Wide(std::u16string(u"wide\0", 5)));
  Put(r, TRegRoot::LocalMachine, false, u"SOFTWARE\\X", u"Name", kRegSz, Wide(std::u16string(u"narrow\0", 7)));
  const std::pair<const char*, const char*> rows[] = {
      {"RegRead v HKCU\\Software\\X D", "255"},         {"RegRead /HEX v HKCU\\Software\\X D", "FF"},
      {"RegRead v HKCU\\Software\\X M", "-1"},          {"RegRead v HKCU\\Software\\X B", "01AB"},
      {"RegRead v HKCU\\Software\\X Multi", "a\r\nbc"}, {"RegRead /I:2 v HKCU\\Software\\X Multi", "bc"},
      {"RegRead /I:3 v HKCU\\Software\\X Multi", ""},   {"RegRead v HKCU\\Software\\X Missing def", "def"},
      {"RegRead v HKLM64\\SOFTWARE\\X Name", "wide"},   {"RegRead v HKLM\\SOFTWARE\\X Name", "narrow"},
  };
  for (const auto& [line, expected] : rows) {
    r.Run(line);
    EXPECT_EQ(r.Var("v"), expected) << line;
  }
  EXPECT_TRUE(r.sys.boxes.empty());
  r.ExpectReports({{"RegRead v hklm\\SOFTWARE\\X Name", u"Incorrect registry key."},
                   {"RegRead v HKCU Name", u"Incorrect registry key."},
                   {"RegRead v \"\" Name", u"Registry key name is empty!"},
                   {"RegRead v HKCU\\Software\\X Odd", u"Unsupported registry key type."},
                   {"RegRead v.w HKCU\\Software\\X D", u"Invalid variable name: v.w"}});
}

TEST(Registry, WriteTypesAndErrors) {
  Runner r;
  r.Run("RegWrite HKCU\\Software\\New\\Deeper Name REG_SZ abc");
  r.Run("RegWrite HKCU64\\Software\\X Num REG_DWORD $10");
  r.Run("RegWrite HKCU\\Software\\X Bin REG_BINARY 0a1b");
  r.Run("RegWrite HKCU\\Software\\X Multi REG_MULTI_SZ one two \"\" three");
  using K = std::tuple<TRegRoot, bool, std::u16string, std::u16string>;
  const auto at = [&](const K& k) { return r.sys.reg.at(k); };
  EXPECT_EQ(at({TRegRoot::CurrentUser, false, u"Software\\New\\Deeper", u"Name"}).data,
            Wide(std::u16string(u"abc\0", 4)));
  EXPECT_EQ(at({TRegRoot::CurrentUser, true, u"Software\\X", u"Num"}).type, kRegDword);
  EXPECT_EQ(at({TRegRoot::CurrentUser, false, u"Software\\X", u"Bin"}).data, "\x0a\x1b");
  EXPECT_EQ(at({TRegRoot::CurrentUser, false, u"Software\\X", u"Multi"}).data,
            Wide(std::u16string(u"one\0two\0\0", 9)));
  EXPECT_EQ(r.e.messages.LastStatus(), 0);
  EXPECT_TRUE(r.sys.boxes.empty());
  r.ExpectReports({{"RegWrite HKCU\\Software\\X Bin REG_BINARY 0G1", u"Incorrect hex value."},
                   {"RegWrite HKCU\\Software\\X V REG_QWORD 1", u"Incorrect registry value type."},
                   {"RegWrite /HKCU\\Software\\X V REG_SZ 1", u"Incorrect registry key."}});
}

TEST(Registry, DeleteValuesAndKeys) {
  Runner r;
  // An empty name is the key's default value, which RegDelete removes when no value name is given.
  Put(r, TRegRoot::CurrentUser, false, u"Software\\X", u"", kRegSz, Wide(u"d"));
  r.Run("RegDelete HKCU\\Software\\X");
  EXPECT_TRUE(r.sys.reg.empty());
  EXPECT_EQ(r.e.messages.LastStatus(), 0);
  r.Run("RegDelete HKCU\\Software\\X Missing");
  // A missing value sets the status to 1, and the next successful command sets it back to 0.
  EXPECT_EQ(r.e.messages.LastStatus(), 1);
  r.Run("RegDelete /K HKCU\\Software\\X");
  // A key is deleted through its parent, so the path is split at the last backslash into Software
  // and X.
  EXPECT_EQ(r.sys.log, std::vector<std::u16string>{u"delkey:Software|X"});
  EXPECT_EQ(r.e.messages.LastStatus(), 0);
  r.Run("RegDelete /K HKCU\\Top");
  EXPECT_EQ(r.e.messages.LastStatus(), 1);  // no parent to delete it from
  r.Run("RegDelete /Z HKCU\\a");
  EXPECT_EQ(r.sys.LastMessage(), u"Unsupported parameter: /Z");
}

}  // namespace
}  // namespace oncue
