/*
 * Drives the command line from raw text to saved undo string, against in-memory fakes instead of
 * real files and windows. Some tests give RunCommandLine a whole line, while others feed single
 * tokens to DispatchToken and inspect the run context that the tokens share. Token order matters,
 * because a switch changes how later tokens are read and what the undo text holds at that moment.
 * The results checked are the exit code, the settings entries written and the error reports.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "ravlin/engine/command_line.h"

namespace ravlin::testing {
namespace {

// Blanks split tokens only outside quotes: double quotes are dropped and may join text, so "a b"c
// becomes a bc, while backquoted parts stay intact with their marks. The empty "" stops the list,
// which is why the last word is missing from the expected tokens.
TEST(CommandLine, Tokenizer) {
  std::vector<std::u16string> tokens =
      TokenizeCommandLine(u"\"C:\\p q\\RAVLIN.exe\"  /ef vem(`cm_A B`) \"a b\"c x(<`q`` r`>) \"\" after");
  std::vector<std::u16string> expected = {u"C:\\p q\\RAVLIN.exe", u"/ef", u"vem(`cm_A B`)", u"a bc", u"x(<`q`` r`>)"};
  EXPECT_EQ(tokens, expected);
}

TEST(CommandLine, SettingsPaths) {
  EXPECT_EQ(SettingsPath(u"C:\\t\\RAVLIN.exe", u".Core.ini"), u"C:\\t\\RAVLIN.Core.ini");
  // The cut is made at the last dot of the whole path, so without an extension on the program name
  // a dot in the folder name is taken: C:\t.d\RAVLIN gives C:\t.ini.
  EXPECT_EQ(SettingsPath(u"C:\\t.d\\RAVLIN", u".ini"), u"C:\\t.ini");
  EXPECT_EQ(SettingsPath(u"RAVLIN", u".ini"), u"RAVLIN.ini");
}

TEST(CommandLine, UsageBoxWhenNothingFollows) {
  Harness h;
  EXPECT_EQ(RunCommandLine(h.ctx.platform, u"RAVLIN.exe", u"C:\\r\\RAVLIN.exe"), 1);
  EXPECT_EQ(h.system.usage.substr(0, 8), u"Syntax:\n");
  EXPECT_TRUE(h.system.usage.ends_with(u"\n\n\nUndo feature requires write access for configuration file."));
}

// The fresh harness starts with a delay of 50, so rows that expect 50 show a switch that leaves it
// alone. A delay is read from its leading digits (120x gives 120), and text without digits gives
// 0.
TEST(CommandLine, SwitchesTakeEffectInOrder) {
  struct Row {
    const char16_t* token;
    std::int32_t delay;
    ExecMode mode;
  } rows[] = {{u"/d", 0, ExecMode::Actions},        {u"/d=abc", 0, ExecMode::Actions},
              {u"-D=120x", 120, ExecMode::Actions}, {u"/d=-1", -1, ExecMode::Actions},
              {u"/EI", 50, ExecMode::Items},        {u"/ef", 50, ExecMode::Functions},
              {u"/ex", 50, ExecMode::Actions}};
  for (const Row& row : rows) {
    Harness h;
    // Starting from Items proves that /ea itself switches to Actions before the row's token is
    // applied.
    h.ctx.mode = ExecMode::Items;
    DispatchToken(h.ctx, u"/ea");
    DispatchToken(h.ctx, row.token);
    EXPECT_EQ(h.ctx.checkDelay, row.delay) << U8(row.token);
    EXPECT_EQ(h.ctx.mode, row.mode) << U8(row.token);
  }
  Harness h;
  h.system.environment[u"APPDATA"] = u"C:\\ad";
  DispatchToken(h.ctx, u"/i=%APPDATA%\\x\\vxmain.ini");
  EXPECT_EQ(h.ctx.hostMainFile, u"C:\\ad\\x\\vxmain.ini");
  // A missing, empty or 1024-character value leaves the earlier path in place.
  DispatchToken(h.ctx, u"/i");
  DispatchToken(h.ctx, u"/i=");
  DispatchToken(h.ctx, u"/i=" + std::u16string(1024, u'a'));
  EXPECT_EQ(h.ctx.hostMainFile, u"C:\\ad\\x\\vxmain.ini");
  DispatchToken(h.ctx, u"/w-");
  DispatchToken(h.ctx, u"/l");
  DispatchToken(h.ctx, u"/u-");
  EXPECT_FALSE(h.ctx.errorBoxes);
  EXPECT_TRUE(h.ctx.logging);
  EXPECT_FALSE(h.ctx.undoOnExit);
  // Only the minus sign was seen to turn the option off; another trailing character turns it back
  // on.
  DispatchToken(h.ctx, u"/ux");
  EXPECT_TRUE(h.ctx.undoOnExit);
}

// The first Act records Back(a) and Tog(b) adds Back(b), so /us=Restore saves both. Then /uc
// empties the record, the second Act records Back(a) again, and that is what the end of the run
// stores under Undo.
TEST(CommandLine, WholeRunSavesUndoAndRunsEachMode) {
  Harness h;
  h.profile.set(u"C:\\r\\RAVLIN.Core.ini", u"Items", u"Tog", u"varset(1,1),,`Back(#1)`");
  h.profile.set(u"C:\\r\\RAVLIN.Core.ini", u"Actions", u"Act", u"Tog(a)");
  h.system.environment[u"VARNIX_INI"] = u"C:\\vx\\vxmain.ini";
  h.profile.set(u"C:\\vx\\vxmain.ini", u"Configuration", u"AlternateUserIni", u"%$APPDATA%\\u.ini");
  h.system.folders[26] = u"C:\\ad";
  h.windows.windows = {{0x100, 0, u"TVARNIX", u"", 1}};
  h.windows.version = 0x08050002;
  std::u16string line = u"RAVLIN.exe Act /ei Tog(b) /ef \"vem(`x y`)\" /us=Restore /uc /ea Act \"\" Act";
  EXPECT_EQ(RunCommandLine(h.ctx.platform, line, u"C:\\r\\RAVLIN.exe"), 0);
  EXPECT_EQ(h.profile.get(u"C:\\r\\RAVLIN.ini", u"Actions", u"Restore"), u"Back(a) Back(b)");
  EXPECT_EQ(h.profile.get(u"C:\\r\\RAVLIN.ini", u"Actions", u"Undo"), u"Back(a)");
  ASSERT_EQ(h.windows.copies.size(), 1u);
  // The three bytes skipped are the UTF-8 mark in front of the command text.
  EXPECT_EQ(h.windows.copies[0].block.substr(3, 4), std::string("x y\0", 4));
  EXPECT_TRUE(h.errors().empty());
}

TEST(CommandLine, AnEmptyTokenEndsTheLineButNotTheRun) {
  const std::pair<const char16_t*, int> rows[] = {
      {u"RAVLIN.exe", 1}, {u"\"C:\\r x\\RAVLIN.exe\"  ", 1}, {u"RAVLIN.exe \"\" Missing", 0}, {u"RAVLIN.exe \"\"", 0}};
  for (const auto& [line, code] : rows) {
    Harness h;
    EXPECT_EQ(RunCommandLine(h.ctx.platform, line, u"C:\\r\\RAVLIN.exe"), code) << U8(line);
    EXPECT_EQ(h.system.usage.empty(), code == 0) << U8(line);
    EXPECT_TRUE(h.errors().empty()) << U8(line);  // the action after "" is not run
    // The end of the run still saves the (empty) undo string.
    EXPECT_EQ(h.profile.get(u"C:\\r\\RAVLIN.ini", u"Actions", u"Undo").has_value(), code == 0) << U8(line);
  }
}

TEST(CommandLine, TheEndOfTheRunFollowsASpentBudget) {
  Harness h;
  h.ctx.stepBudget = 10;
  DispatchToken(h.ctx, u"/ef");
  DispatchToken(h.ctx, u"varset(3,3),,Back|1");
  DispatchToken(h.ctx, u"loop(1)");
  EXPECT_TRUE(h.ctx.runEnded);
  EndOfRun(h.ctx);
  EXPECT_EQ(h.profile.get(u"own.ini", u"Actions", u"Undo"), u"Back");  // what took effect can be undone
  EXPECT_EQ(h.errors(), std::vector<std::u16string>{u"Too many steps|Expression|1"});
}

TEST(CommandLine, OnlySwitchesSaveAnEmptyUndoAndWaitForSends) {
  Harness h;
  h.windows.running = 1;
  EXPECT_EQ(RunCommandLine(h.ctx.platform, u"R.exe /d=5", u"C:\\R.exe"), 0);
  // Comparing with an empty string also proves that the key exists, since an absent key would give
  // an empty optional.
  EXPECT_EQ(h.profile.get(u"C:\\R.ini", u"Actions", u"Undo"), u"");
  EXPECT_EQ(h.system.sleeps.size(), 1000u);  // the wait gives up after 100 seconds
}

TEST(CommandLine, OkInAnErrorBoxEndsWithoutSavingUndo) {
  Harness h;
  h.system.answerOk = true;
  // The fake's exitNow throws, so a RunCommandLine that returns normally reaches FAIL.
  try {
    RunCommandLine(h.ctx.platform, u"R.exe /ef varset(1,1),,U /ea Missing", u"C:\\R.exe");
    FAIL() << "the run went on";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_FALSE(h.profile.get(u"C:\\R.ini", u"Actions", u"Undo"));
}

}  // namespace
}  // namespace ravlin::testing
