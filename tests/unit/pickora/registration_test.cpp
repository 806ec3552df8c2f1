#include "pickora/registration.h"

#include <gtest/gtest.h>

#include "common/text/utf.h"
#include "pickora/config_file.h"
#include "tests/unit/common/case_pairs.h"

namespace pickora {
namespace {

struct Registrar {
  ChooserConfig config;
  std::vector<std::u16string> described;

  void add(std::u16string_view keys, const std::u16string& path) {
    auto list = SplitKeys(keys);
    ASSERT_TRUE(list);
    RegisterProgram(config, *list, path, [this](const std::u16string& p) -> std::optional<std::u16string> {
      described.push_back(p);
      return p == u"..\\Tools\\ed.exe" ? std::optional<std::u16string>(u"Editor") : std::nullopt;
    });
  }
  const TypeEntry& type(std::u16string_view key) {
    return config.types.at(static_cast<std::size_t>(FindType(config, key)));
  }
};

using List = std::vector<std::uint16_t>;

TEST(Registration, FirstProgramIsDefaultSecondMakesAMenu) {
  Registrar r;
  r.add(u"txt,log", u"..\\Tools\\ed.exe");
  ASSERT_EQ(r.config.programs.size(), 1u);
  EXPECT_EQ(r.config.programs[0].name, u"Editor");
  EXPECT_EQ(r.type(u"txt").programs, List{0});
  EXPECT_EQ(r.type(u"txt").defaultProgram, 0);
  EXPECT_EQ(r.type(u"log").defaultProgram, 0);

  // txt now has two programs and loses its default, while log is not in the list and keeps its
  // own.
  r.add(u"txt", u"..\\Tools\\view.exe");
  EXPECT_EQ(r.config.programs[1].name, u"");
  EXPECT_EQ(r.type(u"txt").programs, (List{0, 1}));
  EXPECT_EQ(r.type(u"txt").defaultProgram, kNoDefault);

  // The path differs only in case, so it finds program 0, already linked to both types. The lookup
  // count stays at 2.
  r.add(u"txt,log", u"..\\tools\\ED.exe");  // known program: nothing changes
  EXPECT_EQ(r.config.programs.size(), 2u);
  EXPECT_EQ(r.type(u"txt").programs, (List{0, 1}));
  EXPECT_EQ(r.type(u"txt").defaultProgram, kNoDefault);
  EXPECT_EQ(r.type(u"log").defaultProgram, 0);
  EXPECT_EQ(r.described.size(), 2u);
}

// Keys and paths in several scripts: /add stores the key lower-cased, a second /add in
// the other case finds the same type and program, and /del in the other case removes both.
TEST(Registration, KeysAndPathsInEveryScriptIgnoreCase) {
  for (const text::testing::CasePair& p : text::testing::kCasePairs) {
    // Some pairs have no upper-case form, and this test needs both.
    if (p.upper.empty()) {
      continue;
    }
    const std::string row = text::Utf16ToUtf8(p.upper);
    Registrar r;
    // The same text serves as key and path. The key is stored lower-cased, but the path stays as
    // first typed.
    r.add(p.upper, p.upper);
    r.add(p.lower, p.lower);
    ASSERT_EQ(r.config.types.size(), 1u) << row;
    EXPECT_EQ(r.config.types[0].key, p.lower) << row;
    EXPECT_EQ(r.config.types[0].programs, List{0}) << row;
    EXPECT_EQ(r.config.types[0].defaultProgram, 0) << row;
    ASSERT_EQ(r.config.programs.size(), 1u) << row;
    EXPECT_EQ(r.config.programs[0].path, p.upper) << row;
    // The type had no other program, so it goes together with this one.
    EXPECT_TRUE(UnregisterProgram(r.config, p.lower)) << row;
    EXPECT_TRUE(r.config.programs.empty() && r.config.types.empty()) << row;
  }
}

// The key invariant: keys typed in another case never make a second type.
TEST(Registration, GreekKeysInAnotherCaseFindTheSameType) {
  Registrar r;
  // All three spellings are in one call, so the type made by the first key must already be found
  // by the second.
  r.add(u"ΑΒΓ,αβγ,Αβγ", u"X.exe");
  ASSERT_EQ(r.config.types.size(), 1u);
  EXPECT_EQ(r.config.types[0].key, u"αβγ");
}

TEST(Registration, ALongDescriptionIsCutToFitTheFile) {
  Registrar r;
  RegisterProgram(r.config, {u"txt"}, u"d.exe",
                  [](const std::u16string&) { return std::optional<std::u16string>(std::u16string(300, u'Ж')); });
  // 300 two-byte letters would take 600 bytes; 255 take 510 and fit.
  EXPECT_EQ(r.config.programs[0].name, std::u16string(255, u'Ж'));
  EXPECT_TRUE(SaveConfig(r.config).ok());
}

TEST(Registration, KeysAreLowerCasedAndTextMeansTextFiles) {
  Registrar r;
  // "Text" is replaced by the key for text files, but "TXT" is an ordinary extension. Both empty
  // keys at the end lead to the same type, so three types result.
  r.add(u"Text,TXT,,", u"X.exe");
  std::vector<std::u16string> keys;
  for (const TypeEntry& t : r.config.types) {
    keys.push_back(t.key);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"(text file)", u"txt", u""}));
}

TEST(Registration, EmptyListWithTheProgramAsDefaultLosesTheDefault) {
  Registrar r;
  r.config.programs = {{u"a.exe", u"A"}};
  // The default names program 0 although the list is empty. Linking that program finds a default
  // already set and clears it, just as adding a second program does.
  r.config.types = {{u"x", 0, {}}};
  r.add(u"x", u"a.exe");
  EXPECT_EQ(r.type(u"x").programs, List{0});
  EXPECT_EQ(r.type(u"x").defaultProgram, kNoDefault);
}

TEST(Registration, SplitKeys) {
  using Keys = std::vector<std::u16string>;
  EXPECT_EQ(SplitKeys(u"a"), Keys{u"a"});
  // A trailing comma yields one more empty key. An empty text is a single empty key, but a list
  // that starts with a comma is refused.
  EXPECT_EQ(SplitKeys(u"a,,b,"), (Keys{u"a", u"", u"b", u""}));
  EXPECT_EQ(SplitKeys(u""), Keys{u""});
  EXPECT_FALSE(SplitKeys(u",a"));
}

TEST(Registration, UnregisterRemovesTypesServedOnlyByTheProgram) {
  Registrar r;
  r.add(u"txt,log", u"..\\Tools\\ed.exe");
  r.add(u"txt", u"..\\Tools\\view.exe");
  r.add(u"md", u"..\\Tools\\third.exe");
  // Gives md a default that is not in its own list, to show that defaults are renumbered
  // independently of the lists.
  r.config.types[FindType(r.config, u"md")].defaultProgram = 1;
  // Programs 1 and 2 become 0 and 1. log had only the removed program and disappears, txt goes
  // from {0, 1} to {0}, and md's list goes from {2} to {1} and its default from 1 to 0.
  EXPECT_TRUE(UnregisterProgram(r.config, u"..\\TOOLS\\ED.EXE"));
  ASSERT_EQ(r.config.programs.size(), 2u);
  EXPECT_EQ(FindType(r.config, u"log"), -1);
  EXPECT_EQ(r.type(u"txt").programs, List{0});
  EXPECT_EQ(r.type(u"md").programs, List{1});
  EXPECT_EQ(r.type(u"md").defaultProgram, 0);
  EXPECT_FALSE(UnregisterProgram(r.config, u"..\\Tools\\ed.exe"));
}

}  // namespace
}  // namespace pickora
