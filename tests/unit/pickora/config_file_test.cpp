#include "pickora/config_file.h"

#include <gtest/gtest.h>

#include "bytes.h"

namespace pickora {
namespace {

using pickora_test::Bytes;
using pickora_test::StoredAscii;

ChooserConfig Sample() {
  ChooserConfig config;
  config.programs = {
      {u"C:\\W\\notepad.exe", u"Notepad"}, {u"..\\Tools\\ed.exe", u""}, {u"c:\\Программы\\вид.exe", u"Просмотр ✓"}};
  config.types = {{u"txt", 0, {0, 2}}, {u"(text file)", kNoDefault, {}}, {u"log", 2, {2, 1, 0}}};
  return config;
}

bool Equal(const ChooserConfig& a, const ChooserConfig& b) {
  // Comparing the sizes first keeps the loops below from indexing past the shorter vector.
  if (a.programs.size() != b.programs.size() || a.types.size() != b.types.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.programs.size(); ++i) {
    if (a.programs[i].path != b.programs[i].path || a.programs[i].name != b.programs[i].name) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.types.size(); ++i) {
    const TypeEntry& x = a.types[i];
    const TypeEntry& y = b.types[i];
    if (x.key != y.key || x.defaultProgram != y.defaultProgram || x.programs != y.programs) {
      return false;
    }
  }
  return true;
}

TEST(ConfigFile, EmptyConfigurationIsFormatByteAndTwoZeroCounts) {
  EXPECT_EQ(SaveConfig({}).bytes, Bytes({1, 0, 0, 0, 0}));
}

TEST(ConfigFile, ProgramAndTypeItemsByteForByte) {
  ChooserConfig config;
  config.programs = {{u"C:\\W\\notepad.exe", u"Notepad"}};
  config.types = {{u"txt", kNoDefault, {}}, {u"log", 0, {0}}};
  std::string expected = Bytes({1, 1, 0, 0x0A}) + Bytes({8, 0, 8, 0}) + "Notepad" + Bytes({0}) +
                         Bytes({0x11, 0, 0x11, 0}) + "C:\\W\\notepad.exe" + Bytes({0}) + Bytes({2, 0}) + Bytes({0x14}) +
                         StoredAscii("txt") + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}) + Bytes({0x14}) +
                         StoredAscii("log") + Bytes({0, 0, 0, 0, 1, 0, 0, 0});
  EXPECT_EQ(SaveConfig(config).bytes, expected);
}

TEST(ConfigFile, CountsOfNonAsciiTextDifferInUnitsAndBytes) {
  ChooserConfig config;
  config.types = {{u"тест😀", kNoDefault, {}}};
  // The counts start at offset 6, after the format byte, two 2-byte item counts and the type's
  // tag.
  std::string bytes = SaveConfig(config).bytes;
  // 6 UTF-16 units + 1; 8 + 4 UTF-8 bytes + 1
  EXPECT_EQ(bytes.substr(6, 4), Bytes({7, 0, 13, 0}));
}

TEST(ConfigFile, RoundTripKeepsEverything) {
  ChooserConfig sample = Sample();
  auto loaded = LoadConfig(SaveConfig(sample).bytes);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(Equal(*loaded, sample));
}

TEST(ConfigFile, FormatByteIsNotExamined) {
  std::string bytes = SaveConfig(Sample()).bytes;
  bytes[0] = 7;
  EXPECT_TRUE(LoadConfig(bytes));
}

TEST(ConfigFile, EveryTruncationFails) {
  std::string bytes = SaveConfig(Sample()).bytes;
  // Runs from the empty file up to one byte short of the whole, so losing even the last byte must
  // be noticed.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(LoadConfig(bytes.substr(0, length))) << length;
  }
}

TEST(ConfigFile, DamagedFilesFail) {
  std::string good = SaveConfig(Sample()).bytes;
  std::string wrongProgramTag = good;
  // The format byte and the program count fill bytes 0 to 2, so the first program's tag is at 3.
  wrongProgramTag[3] = 11;
  std::string wrongTypeTag = SaveConfig({{}, {{u"a", -1, {}}}}).bytes;
  // With no programs, the two counts fill bytes 1 to 4 and the type's tag is at 5. The value 10 is
  // a valid tag, but for a program.
  wrongTypeTag[5] = 10;
  ChooserConfig oneProgram{{{u"a.exe", u""}}, {{u"a", 0, {0}}}};
  std::string badIndex = SaveConfig(oneProgram).bytes;
  // The file ends with the two-byte index of the type's only program, low byte first.
  badIndex[badIndex.size() - 2] = 1;  // names program 1 of one
  for (const std::string& bytes : {wrongProgramTag, wrongTypeTag, badIndex}) {
    EXPECT_FALSE(LoadConfig(bytes));
  }
}

TEST(ConfigFile, TextsUpTo511BytesAreStoredLongerOnesRefused) {
  ChooserConfig config;
  config.programs = {{u"a.exe", std::u16string(511, u'n')}};
  EXPECT_TRUE(SaveConfig(config).ok());
  EXPECT_EQ(LoadConfig(SaveConfig(config).bytes)->programs[0].name.size(), 511u);
  // Only 256 characters, but the limit counts UTF-8 bytes. The 511-byte name still fits, so the
  // path is the text reported in tooLong.
  config.programs[0].path = std::u16string(256, u'ж');  // 512 UTF-8 bytes
  SaveResult refused = SaveConfig(config);
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(refused.bytes.empty());
  EXPECT_EQ(refused.tooLong, config.programs[0].path);
}

TEST(ConfigFile, TextIsCutToItsCharacterCount) {
  std::string bytes =
      Bytes({1, 0, 0, 1, 0}) + Bytes({0x14, 3, 0, 6, 0}) + "abcde" + Bytes({0}) + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
  auto loaded = LoadConfig(bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->types[0].key, u"ab");
}

}  // namespace
}  // namespace pickora
