/*
 * Covers the operations that keep a chooser configuration consistent. Types refer to programs by
 * position, so removing a program has to renumber the lists and defaults of the types. Lookups
 * return an index and append an entry only when none matches without regard to case. The row
 * operations work on a single type, and sorting follows the platform's own comparison, so one
 * expected order depends on the system.
 */
#include "pickora/config.h"

#include <gtest/gtest.h>

namespace pickora {
namespace {

// The types relate to program 1 in different ways: x lists it among others, y has nothing else and
// uses it as default, and z does not use it and keeps its list in reverse.
ChooserConfig ThreePrograms() {
  ChooserConfig config;
  config.programs = {{u"a.exe", u"A"}, {u"b.exe", u"B"}, {u"c.exe", u"C"}};
  config.types = {{u"x", 2, {0, 1, 2}}, {u"y", 1, {1}}, {u"z", 0, {2, 0}}};
  return config;
}

TEST(Config, RemovingAProgramRenumbersListsAndDefaults) {
  ChooserConfig config = ThreePrograms();
  // Program 2 becomes 1 and program 0 stays. So x goes from {0, 1, 2} with default 2 to {0, 1}
  // with default 1, y loses both its list and its default, and z's {2, 0} becomes {1, 0} in the
  // same order.
  RemoveProgram(config, 1);
  ASSERT_EQ(config.programs.size(), 2u);
  EXPECT_EQ(config.programs[1].path, u"c.exe");
  EXPECT_EQ(config.types[0].programs, (std::vector<std::uint16_t>{0, 1}));
  EXPECT_EQ(config.types[0].defaultProgram, 1);
  EXPECT_TRUE(config.types[1].programs.empty());
  EXPECT_EQ(config.types[1].defaultProgram, kNoDefault);
  EXPECT_EQ(config.types[2].programs, (std::vector<std::uint16_t>{1, 0}));
  EXPECT_EQ(config.types[2].defaultProgram, 0);
}

TEST(Config, LookupsIgnoreCaseAndAddOnlyWhenAbsent) {
  ChooserConfig config;
  config.programs = {{u"c:\\w\\app.exe", u""}};
  config.types = {{u"txt", kNoDefault, {}}};
  EXPECT_EQ(FindOrAddType(config, u"TXT"), 0u);
  EXPECT_EQ(FindOrAddProgram(config, u"C:\\W\\APP.EXE", u"x"), 0u);
  // Case is ignored outside ASCII too: the key added here is found again in lower case on the next
  // line.
  EXPECT_EQ(FindOrAddType(config, u"ЛОГ"), 1u);
  EXPECT_EQ(FindType(config, u"лог"), 1);
  EXPECT_EQ(FindOrAddProgram(config, u"c:\\w\\other.exe", u"Other"), 1u);
  EXPECT_EQ(config.programs[1].name, u"Other");
  EXPECT_EQ(config.types[1].defaultProgram, kNoDefault);
}

TEST(Config, RowOperations) {
  TypeEntry type{u"x", 5, {5, 6, 7}};
  // Link returns the row of the program: 6 is already in row 1 and is not added twice, while 9 is
  // appended as row 3.
  EXPECT_EQ(Link(type, 6), 1u);
  EXPECT_EQ(Link(type, 9), 3u);
  EXPECT_FALSE(MoveUp(type, 0));
  EXPECT_FALSE(MoveDown(type, 3));
  // {5, 6, 7, 9} becomes {6, 5, 7, 9}, then moving row 3 up gives {6, 5, 9, 7}.
  EXPECT_TRUE(MoveDown(type, 0));
  EXPECT_TRUE(MoveUp(type, 3));
  EXPECT_EQ(type.programs, (std::vector<std::uint16_t>{6, 5, 9, 7}));
  Unlink(type, 1);  // the default leaves the list and stays the default
  EXPECT_EQ(type.programs, (std::vector<std::uint16_t>{6, 9, 7}));
  EXPECT_EQ(type.defaultProgram, 5);
  // The argument is a row, not a program: row 2 holds program 7. Toggling the same row again
  // clears the default.
  ToggleDefault(type, 2);
  EXPECT_EQ(type.defaultProgram, 7);
  ToggleDefault(type, 2);
  EXPECT_EQ(type.defaultProgram, kNoDefault);
}

TEST(Config, SortTypesIgnoresCase) {
  ChooserConfig config;
  // By plain code units "Bmp" would come before "avi", as capitals precede small letters.
  for (const char16_t* key : {u"txt", u"(text file)", u"Bmp", u"avi", u"(no ext)"}) {
    config.types.push_back({key, kNoDefault, {}});
  }
  SortTypes(config);
  std::vector<std::u16string> keys;
  for (const TypeEntry& t : config.types) {
    keys.push_back(t.key);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"(no ext)", u"(text file)", u"avi", u"Bmp", u"txt"}));
}

// Keys whose order differs between code units and the system's comparison.
TEST(Config, SortTypesUsesTheSystemsOrder) {
  ChooserConfig config;
  // "ab" is added before "Ab", so the result also shows whether keys that differ only in case keep
  // their order.
  for (const char16_t* key : {u"ab", u"a-c", u"~t", u"7z", u"_x", u"ΑΒΓ", u"Ab"}) {
    config.types.push_back({key, kNoDefault, {}});
  }
  SortTypes(config);
  std::vector<std::u16string> keys;
  for (const TypeEntry& t : config.types) {
    keys.push_back(t.key);
  }
#ifdef _WIN32
  // lstrcmpiW: punctuation before digits before letters, a hyphen weighs less than a
  // letter; keys equal but for case keep their order.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"_x", u"~t", u"7z", u"ab", u"Ab", u"a-c", u"ΑΒΓ"}));
#else
  // Natively: the code units of the case-folded keys.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"7z", u"_x", u"a-c", u"ab", u"Ab", u"~t", u"ΑΒΓ"}));
#endif
}

}  // namespace
}  // namespace pickora
