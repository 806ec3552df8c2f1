/*
 * Checks the texts shown for programs and the numbering of menu commands. A label is the program's
 * own name, else the description supplied by a callback, else the file title. DisplayLabel writes
 * a computed label back into the entry, so it will later be saved; ComputedLabel only returns it.
 * Such labels are therefore cut to the file's byte limit, while list rows are cut by UTF-16
 * length.
 */
#include "pickora/display.h"

#include <gtest/gtest.h>

#include "pickora/config_file.h"

namespace pickora {
namespace {

TEST(Display, LabelIsNameElseDescriptionElseTitleAndIsStored) {
  // Answers for d.exe only, so the first entry shows that an own name wins over an available
  // description, and the third falls through to the title.
  auto describe = [](const std::u16string& path) -> std::optional<std::u16string> {
    return path == u"d.exe" ? std::optional<std::u16string>(u"Described") : std::nullopt;
  };
  ProgramEntry named{u"d.exe", u"Mine"}, described{u"d.exe", u""}, bare{u"..\\x\\Bare.App.exe", u""};
  EXPECT_EQ(DisplayLabel(named, describe), u"Mine");
  EXPECT_EQ(DisplayLabel(described, describe), u"Described");
  EXPECT_EQ(DisplayLabel(bare, describe), u"Bare.App");
  EXPECT_EQ(described.name, u"Described");
  EXPECT_EQ(bare.name, u"Bare.App");
}

// A computed label becomes the program's name, so it never exceeds what the file holds.
TEST(Display, ComputedLabelsFitTheFile) {
  const std::u16string cyrillic(400, u'ж');                                // 800 bytes
  const std::u16string emoji = std::u16string(509, u'n') + u"\U0001F600";  // 513 bytes
  // The explicit empty optional gives the conditional a common type; a string and std::nullopt
  // have none.
  auto describe = [&](const std::u16string& path) -> std::optional<std::u16string> {
    return path == u"c.exe" ? cyrillic : path == u"e.exe" ? emoji : std::optional<std::u16string>();
  };
  ProgramEntry described{u"c.exe", u""};
  // 255 two-byte letters make 510 bytes; one more would make 512 and pass the limit of 511.
  EXPECT_EQ(DisplayLabel(described, describe), std::u16string(255, u'ж'));
  EXPECT_EQ(described.name, std::u16string(255, u'ж'));
  // 509 bytes plus a four-byte emoji make 513. Only two bytes are left for the emoji, so it is
  // dropped whole.
  EXPECT_EQ(ComputedLabel(u"e.exe", describe), std::u16string(509, u'n'));
  const std::u16string longTitle = u"C:\\" + std::u16string(300, u'ф') + u".exe";
  // The callback has no answer for this path, so the title is used and cut in the same way.
  EXPECT_EQ(ComputedLabel(longTitle, describe), std::u16string(255, u'ф'));
  ChooserConfig config;
  config.programs = {described, {u"e.exe", ComputedLabel(u"e.exe", describe)}};
  EXPECT_TRUE(SaveConfig(config).ok());
}

TEST(Display, RowsAreFormattedAndCut) {
  ProgramEntry program{u"p.exe", u"Ed"};
  EXPECT_EQ(AssociationRow(program, false), u"Ed");
  EXPECT_EQ(AssociationRow(program, true), u"Ed      (Default)");
  EXPECT_EQ(ProgramRow(program), u"Ed    |    p.exe");
  ProgramEntry longName{std::u16string(600, u'p'), std::u16string(600, u'n')};
  EXPECT_EQ(AssociationRow(longName, false).size(), 255u);
  EXPECT_EQ(AssociationRow(longName, true).size(), 511u);
  EXPECT_EQ(ProgramRow(longName).size(), 511u);
  // The emoji takes units 2 and 3, so a cut after three units would leave half a surrogate pair;
  // both halves go.
  EXPECT_EQ(CutText(u"ab\U0001F600", 3), u"ab");
}

TEST(Display, EveryMenuEntryHasItsOwnCommand) {
  // More than 100 rows are needed, since row 100 would otherwise get 110, the configure command;
  // the numbering skips it, so row 99 is 109 and row 100 is 111.
  const std::size_t rows = 130;
  for (std::size_t row = 0; row < rows; ++row) {
    unsigned command = MenuCommandOfRow(row);
    EXPECT_NE(command, kConfigureCommand);
    MenuChoice choice = MenuChoiceOfCommand(command, rows);
    EXPECT_EQ(choice.kind, MenuChoice::Kind::Program);
    EXPECT_EQ(choice.row, row);
  }
  EXPECT_EQ(MenuCommandOfRow(0), 10u);
  EXPECT_EQ(MenuCommandOfRow(99), 109u);
  EXPECT_EQ(MenuCommandOfRow(100), 111u);
  EXPECT_EQ(MenuChoiceOfCommand(110, rows).kind, MenuChoice::Kind::Configure);
  EXPECT_EQ(MenuChoiceOfCommand(0, rows).kind, MenuChoice::Kind::None);
  // Command 12 stands for row 2, which a menu of two rows does not have.
  EXPECT_EQ(MenuChoiceOfCommand(12, 2).kind, MenuChoice::Kind::None);
}

}  // namespace
}  // namespace pickora

#include "pickora/launch_line.h"

namespace pickora {
namespace {

TEST(LaunchLine, BothPathsQuotedAndOddFileNamesKeptWhole) {
  struct Row {
    std::u16string file, line;
  } rows[] = {
      {u"C:\\d\\Read.me", u"\"..\\ed.exe\" \"C:\\d\\Read.me\""},
      {u"C:\\a b\\x.txt", u"\"..\\ed.exe\" \"C:\\a b\\x.txt\""},
      {u"C:\\dir\\", u"\"..\\ed.exe\" \"C:\\dir\\\\\""},
      {u"a\"b", u"\"..\\ed.exe\" \"a\\\"b\""},
      {u"a\\\\\"b", u"\"..\\ed.exe\" \"a\\\\\\\\\\\"b\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LaunchCommandLine(u"..\\ed.exe", row.file), row.line);
  }
}

}  // namespace
}  // namespace pickora
