/*
 * Drives RunChooser from its argument list to an exit code, with FakeShell standing in for files,
 * menu, dialog and program starts. The configuration is read from shell.file, and each save is
 * appended to shell.writes, which saved() decodes. /add and /del edit and save it; a single file
 * name leads to a program start, a menu or the dialog, depending on its extension and content. An
 * unset dialog counts as Cancel and an unset menuAnswer as a dismissed menu.
 */
#include "pickora/chooser.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace pickora {
namespace {

using pickora_test::FakeShell;
using Args = std::vector<std::u16string>;
using Launch = std::pair<std::u16string, std::u16string>;

ChooserConfig TwoPrograms() {
  ChooserConfig config;
  config.programs = {{u"ed.exe", u"Ed"}, {u"view.exe", u""}};
  // A type holds its key, the index of its default program and the indexes of the programs it
  // offers. Tests rely on this order: txt is type 1, the text file type is 2, and a newly added
  // type becomes 3.
  config.types = {{u"me", 0, {0, 1}}, {u"txt", kNoDefault, {0, 1}}, {u"(text file)", 1, {1}}};
  return config;
}

TEST(Chooser, UnreadableConfigurationEndsWithBoxAndCodeOneWritingNothing) {
  for (ConfigFileRead file : {ConfigFileRead{ConfigFileRead::Status::Read, "\x01\x01\x00\x0B"},
                              ConfigFileRead{ConfigFileRead::Status::Failed, ""}}) {
    for (Args args : {Args{u"/add", u"txt", u"a.exe"}, Args{u"/del", u"a.exe"}, Args{}}) {
      FakeShell shell;
      shell.file = file;
      // The dialog would answer OK, so if the run went on past the load error, a write or a dialog
      // record would show it.
      shell.dialog = [](ChooserConfig&, Selection&) { return true; };
      EXPECT_EQ(RunChooser(args, shell), 1);
      EXPECT_EQ(shell.errors, Args{u"Error while config loading"});
      EXPECT_TRUE(shell.writes.empty());
      EXPECT_TRUE(shell.dialogs.empty());
    }
  }
}

TEST(Chooser, AddAndDelSaveTheConfiguration) {
  FakeShell shell;  // no file: an empty configuration
  EXPECT_EQ(RunChooser({u"/add", u"txt,log", u"..\\Tools\\ed.exe"}, shell), 0);
  ChooserConfig saved = shell.saved();
  EXPECT_EQ(saved.programs.size(), 1u);
  EXPECT_EQ(saved.types.size(), 2u);
  // The saved bytes become the next run's input, so /del works on what /add really stored. The
  // path matches despite its different case, and the types go once their last program is gone.
  shell.file = {ConfigFileRead::Status::Read, shell.writes.back()};
  EXPECT_EQ(RunChooser({u"/del", u"..\\TOOLS\\ED.EXE"}, shell), 0);
  EXPECT_TRUE(shell.saved().programs.empty());
  EXPECT_TRUE(shell.saved().types.empty());
  EXPECT_EQ(RunChooser({u"/del"}, shell), 0);  // saved even without a change
  EXPECT_EQ(shell.writes.size(), 3u);
}

TEST(Chooser, AddWithoutOperandsOrWithLeadingCommaChangesNothing) {
  for (Args args : {Args{u"/add"}, Args{u"/add", u"txt"}, Args{u"/add", u",txt", u"a.exe"}}) {
    FakeShell shell;
    // Bad operands are answered with printed text, not an error box, and the exit code stays 0.
    EXPECT_EQ(RunChooser(args, shell), 0);
    EXPECT_TRUE(shell.writes.empty());
    EXPECT_FALSE(shell.printed.empty());
  }
}

TEST(Chooser, SwitchesAreCaseSensitive) {
  FakeShell shell;
  shell.dialog = [](ChooserConfig&, Selection&) { return true; };
  EXPECT_EQ(RunChooser({u"/ADD", u"txt", u"a.exe"}, shell), 0);  // two or more others: the dialog
  EXPECT_EQ(shell.dialogs.size(), 1u);
  EXPECT_TRUE(shell.saved().programs.empty());
}

TEST(Chooser, TooLongNameIsRefusedWithAMessageAndNothingSaved) {
  FakeShell shell;
  EXPECT_EQ(RunChooser({u"/add", u"txt", std::u16string(600, u'a')}, shell), 0);
  EXPECT_TRUE(shell.writes.empty());
  ASSERT_EQ(shell.errors.size(), 1u);
}

TEST(Chooser, FailedWriteIsReported) {
  FakeShell shell;
  shell.writeWorks = false;
  // Nothing matches x in the empty configuration, but /del saves anyway and so reaches the failing
  // write. The exit code is still 0.
  EXPECT_EQ(RunChooser({u"/del", u"x"}, shell), 0);
  EXPECT_EQ(shell.errors, Args{u"Fail saving config"});
}

TEST(Chooser, DefaultProgramStartsWithLowerCasedExtension) {
  FakeShell shell;
  shell.setConfig(TwoPrograms());
  // An entry in files makes the program exist. Without it the default counts as not found, as in
  // the next test.
  shell.files[u"ed.exe"] = {};
  EXPECT_EQ(RunChooser({u"C:\\d\\Read.ME"}, shell), 0);
  EXPECT_EQ(shell.launches, (std::vector<Launch>{{u"ed.exe", u"C:\\d\\Read.me"}}));
  EXPECT_TRUE(shell.menus.empty());
  EXPECT_TRUE(shell.writes.empty());
}

TEST(Chooser, MissingDefaultIsReportedThenTheMenuChooses) {
  FakeShell shell;
  shell.setConfig(TwoPrograms());
  // Answer 11 picks the second program. Its configured title is empty, so the menu shows its file
  // name without the extension. The choice is used for this start alone and is not saved as the
  // default.
  shell.menuAnswer = 11;
  EXPECT_EQ(RunChooser({u"a.me"}, shell), 0);
  EXPECT_EQ(shell.errors, Args{u"Associated application not found"});
  ASSERT_EQ(shell.menus.size(), 1u);
  ASSERT_EQ(shell.menus[0].size(), 2u);
  EXPECT_EQ(shell.menus[0][0].label, u"Ed");
  EXPECT_EQ(shell.menus[0][1].label, u"view");
  EXPECT_EQ(shell.launches, (std::vector<Launch>{{u"view.exe", u"a.me"}}));
  EXPECT_TRUE(shell.writes.empty());
}

TEST(Chooser, MenuDismissedStartsNothingConfigureEntryOpensDialog) {
  FakeShell shell;
  shell.setConfig(TwoPrograms());
  EXPECT_EQ(RunChooser({u"a.TXT"}, shell), 0);
  EXPECT_TRUE(shell.launches.empty());
  // With two programs in the menu, 110 is the configure entry. The dialog then opens on type 1,
  // the txt type that the file belongs to.
  shell.menuAnswer = 110;
  shell.dialog = [](ChooserConfig& config, Selection&) {
    config.types.clear();
    return true;
  };
  EXPECT_EQ(RunChooser({u"a.txt"}, shell), 0);
  ASSERT_EQ(shell.dialogs.size(), 1u);
  EXPECT_EQ(shell.dialogs[0].type, 1);
  EXPECT_TRUE(shell.saved().types.empty());
}

TEST(Chooser, UnconfiguredTextFileUsesTheTextFileType) {
  FakeShell shell;
  shell.setConfig(TwoPrograms());
  // The content has no zero byte, so the file counts as text and takes the default of type 2,
  // program 1.
  shell.files[u"notes.cfg"] = {5, "hello"};
  shell.files[u"view.exe"] = {};
  EXPECT_EQ(RunChooser({u"notes.cfg"}, shell), 0);
  EXPECT_EQ(shell.launches, (std::vector<Launch>{{u"view.exe", u"notes.cfg"}}));
}

TEST(Chooser, UnconfiguredBinaryFileOpensTheDialogWithTheNewType) {
  FakeShell shell;
  shell.setConfig(TwoPrograms());
  // The explicit length keeps the zero byte in the string, and that byte is what makes the file
  // binary.
  shell.files[u"x.bin"] = {3, std::string("a\0b", 3)};
  EXPECT_EQ(RunChooser({u"x.bin"}, shell), 0);  // Cancel: nothing saved
  ASSERT_EQ(shell.dialogs.size(), 1u);
  EXPECT_EQ(shell.dialogs[0].type, 3);
  EXPECT_TRUE(shell.writes.empty());

  shell.files[u"ed.exe"] = {};
  // The cancelled run saved nothing, so bin is new again and selection.type points at the entry
  // just added. Its default is set inside the dialog, and the start that follows uses it without a
  // menu.
  shell.dialog = [](ChooserConfig& config, Selection& selection) {
    config.types[static_cast<std::size_t>(selection.type)].defaultProgram = 0;
    return true;
  };
  EXPECT_EQ(RunChooser({u"x.bin"}, shell), 0);  // OK: saved, then the new default starts
  EXPECT_EQ(shell.saved().types[3].key, u"bin");
  EXPECT_EQ(shell.launches, (std::vector<Launch>{{u"ed.exe", u"x.bin"}}));
}

TEST(Chooser, UnconfiguredTextWithoutTextTypeAddsIt) {
  FakeShell shell;
  // An empty file counts as text. As no text type exists, one is added at index 0, and the dialog
  // opens on it.
  shell.files[u"empty.cfg"] = {0, ""};
  EXPECT_EQ(RunChooser({u"empty.cfg"}, shell), 0);
  ASSERT_EQ(shell.dialogs.size(), 1u);
  EXPECT_EQ(shell.dialogs[0].type, 0);
  shell.dialog = [](ChooserConfig& config, Selection&) {
    EXPECT_EQ(config.types[0].key, u"(text file)");
    return true;
  };
  EXPECT_EQ(RunChooser({u"empty.cfg"}, shell), 0);
  EXPECT_EQ(shell.menus.size(), 1u);  // the new type has no programs yet: only "..."
}

TEST(Chooser, UnreadableUnconfiguredFileEndsWithCodeOne) {
  FakeShell shell;
  // The file is not in the fake shell, so its content cannot be examined. The run ends with code 1
  // but without the box that a configuration failure shows.
  EXPECT_EQ(RunChooser({u"missing.xyz"}, shell), 1);
  EXPECT_TRUE(shell.errors.empty());
}

}  // namespace
}  // namespace pickora
