/*
 * Exercises the language from function texts through items, macros and actions to undo, reports
 * and limits. Function texts apply changes and may record how to undo them; items and macros are
 * named texts with parameters that can call each other. The runs share one context, which holds
 * the variables, undo record, recursion level and step budget, so a limit reached deep inside a
 * call ends the work of its callers too. Most tests check both the result and the exact list of
 * reports, since an error often leaves only a 0 behind.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "ravlin/engine/evaluator.h"
#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"

namespace ravlin::testing {
namespace {

// A group has the fields apply, check, undo and undo-check, and | separates the groups. The first
// group whose check is empty or holds is applied. Its undo text is recorded if the undo-check
// holds or, without one, if the check no longer holds afterwards.
TEST(FunctionText, GroupSelectionApplyVerifyAndUndo) {
  struct Row {
    const char16_t* text;
    std::int32_t result;
    const char16_t* undo;
    std::int32_t var9;  // what the applied group stored
  } rows[] = {
      {u"varset(9,1),,`u a`", 1, u"u a", 1},                // no check: applied and recorded
      {u"varset(9,1),0,A|varset(9,2),1,B", 1, u"", 2},      // second selects; its check still holds
      {u"varset(9,1),0,A|varset(9,2),0,B", 0, u"", 0},      // nothing selected
      {u"varset(9,3),1,A", 1, u"", 3},                      // check still holds after: not recorded
      {u"varset(8,0)varset(9,3),varget(8),A", 1, u"A", 3},  // check no longer holds: recorded
      {u"varset(9,4),1,A,varget(9)==4", 1, u"A", 4},        // undo-check decides
      {u"varset(9,4),0,A,1|varset(9,5),,B,0", 1, u"", 5},   // undo-check 0: not recorded
      {u"varset(9,1)0()varset(9,6),,A", 0, u"A", 6},        // a zero call, later calls still run
      {u"varset(9,1),1,A,1,varset(9,7)", 1, u"A", 1},       // a fifth field starts the next group
  };
  for (const Row& row : rows) {
    Harness h;
    // Variable 8 makes the check varget(8) hold at first; the applied group then clears it, so the
    // check fails afterwards and A is recorded.
    h.ctx.variables[8] = 1;
    h.ctx.checkDelay = 0;
    EXPECT_EQ(h.runText(row.text), row.result) << U8(row.text);
    EXPECT_EQ(h.ctx.undo, row.undo) << U8(row.text);
    EXPECT_EQ(h.ctx.variables[9], row.var9) << U8(row.text);
    EXPECT_TRUE(h.errors().empty()) << U8(row.text);
  }
}

// Only the first text has a check to repeat after applying, so the default delay of 50 is slept
// once.
TEST(FunctionText, CheckDelayPassesBeforeVerifying) {
  Harness h;
  h.runText(u"1,1,A");
  h.runText(u"1,,A");
  EXPECT_EQ(h.system.sleeps, std::vector<std::uint32_t>{50});
}

TEST(FunctionText, InvalidCalls) {
  Harness h;
  h.define(u"Items", u"it", u"varset(1,1)");
  // An item is not callable from a function text. The call ends the apply part there: varset(2,2)
  // has run, varset(3,3) does not, and nothing is recorded.
  EXPECT_EQ(h.runText(u"varset(2,2)it()varset(3,3),,U"), 0);
  EXPECT_EQ(h.ctx.variables[2], 2);
  EXPECT_EQ(h.ctx.variables[3], 0);
  EXPECT_EQ(h.ctx.undo, u"");
  EXPECT_EQ(h.runText(u"varset(4,4),nosuch(1),U,f(1"), 1);  // neither counts: applied, recorded
  EXPECT_EQ(h.ctx.undo, u"U");
  std::vector<std::u16string> expected = {u"Invalid function call|Apply command|it()varset(3,3)",
                                          u"Invalid function call|Check command|nosuch(1)",
                                          u"Invalid function call|Undo check command|f(1"};
  EXPECT_EQ(h.errors(), expected);
}

TEST(Items, ParametersMacrosAndBuiltInMacros) {
  Harness h;
  h.define(u"Items", u"Set", u"varset(#1, #2 + 1)");
  h.define(u"Macros", u"twice", u"#1*2");
  h.define(u"Macros", u"pair", u"1,2", false);
  // The second argument is substituted as a call, so twice(3) gives 6 and the item stores 6 + 1 =
  // 7 in variable 5.
  EXPECT_EQ(RunItem(h.ctx, u"Set", u"5,twice(3)"), 1);
  EXPECT_EQ(h.ctx.variables[5], 7);
  EXPECT_EQ(RunItem(h.ctx, u"@LVL", u""), 1);
  h.ctx.runId = 123456;
  EXPECT_EQ(RunMacro(h.ctx, u"@sid", u""), 123456);
  EXPECT_EQ(RunMacro(h.ctx, u"pair", u""), 0);
  EXPECT_EQ(RunMacro(h.ctx, u"@other", u""), 0);
  EXPECT_EQ(RunItem(h.ctx, u"missing", u""), 0);
  std::vector<std::u16string> expected = {u"Wrong expression|Expression|1,2", u"Unavailable key|Built-in macro|@other",
                                          u"Unavailable key|Items|missing"};
  EXPECT_EQ(h.errors(), expected);
  // The level must return to 0 after failed calls as well, or later calls would reach the
  // recursion limit too early.
  EXPECT_EQ(h.ctx.recursionLevel, 0);
}

TEST(Items, OwnSettingsFileTakesPrecedence) {
  Harness h;
  h.define(u"Macros", u"m", u"1");
  h.define(u"Macros", u"m", u"2", false);
  EXPECT_EQ(RunMacro(h.ctx, u"m", u""), 2);
  // This text, which starts with a line feed, is treated as if the key were absent.
  h.define(u"Macros", u"n", u"\nnot available");
  EXPECT_EQ(RunMacro(h.ctx, u"n", u""), 0);
  EXPECT_EQ(h.errors(), std::vector<std::u16string>{u"Unavailable key|Macros|n"});
}

TEST(Items, RecursionStopsAt128) {
  Harness h;
  // The counter goes up before the next call, so 128 means that 128 levels ran and the next one
  // was refused.
  h.define(u"Items", u"deep", u"varset(0,varget(0)+1)run_item(deep)");
  RunItem(h.ctx, u"deep", u"");
  EXPECT_EQ(h.ctx.variables[0], 128);
  EXPECT_EQ(h.errors(), std::vector<std::u16string>{u"High recursion level|Items|deep"});
  EXPECT_EQ(h.ctx.recursionLevel, 0);
}

// Two calls per level with up to 128 levels would double the work at each level, so the recursion
// limit alone would not end this in useful time.
TEST(Items, ExponentialSelfCallsAreCutByTheStepBudget) {
  Harness h;
  h.ctx.stepBudget = 5000;
  h.define(u"Items", u"fork", u"run_item(fork)run_item(fork)");
  RunItem(h.ctx, u"fork", u"");
  EXPECT_EQ(h.ctx.stepBudget, 0);
}

TEST(Items, GrowingSubstitutionEndsTheRunAtTheTextBound) {
  Harness h;
  // Each level makes the argument about four times longer: 8 characters become 32, then 128. The
  // last text accepted must therefore be longer than a quarter of the bound, which is what the
  // check of the peak relies on.
  h.define(u"Items", u"grow", u"run_item(grow,#1#1#1#1)");
  h.define(u"Items", u"after", u"varset(1,1)");
  EXPECT_EQ(RunItem(h.ctx, u"grow", u"abcdefgh"), 0);
  EXPECT_EQ(h.errors(), std::vector<std::u16string>{u"Text too long|Items|grow"});
  EXPECT_GT(h.ctx.peakTextChars, kMaxTextChars / 4);
  EXPECT_LE(h.ctx.peakTextChars, kMaxTextChars);
  EXPECT_TRUE(h.ctx.runEnded);
  EXPECT_EQ(RunItem(h.ctx, u"after", u""), 0);  // nothing runs after the end of the run
  EXPECT_EQ(h.ctx.variables[1], 0);
  EXPECT_EQ(h.ctx.recursionLevel, 0);
  EXPECT_EQ(h.errors().size(), 1u);
}

TEST(Macros, EachLevelCountsItsOwnNestingUpToTheRecursionLimit) {
  Harness h;
  // This needs an if that evaluates only the chosen branch; otherwise f would keep calling itself
  // after reaching 1.
  h.define(u"Macros", u"f", u"if(#1<=1,1,1+f(#1-1))");
  EXPECT_EQ(RunMacro(h.ctx, u"f", u"120"), 120);
  EXPECT_TRUE(h.errors().empty());
  // Each of the 128 levels entered adds 1 and the refused call gives 0, so the sum is 128 rather
  // than 200.
  EXPECT_EQ(RunMacro(h.ctx, u"f", u"200"), 128);  // the 129th level is not entered
  EXPECT_EQ(h.errors(), std::vector<std::u16string>{u"High recursion level|Macros|f"});
  EXPECT_LE(h.ctx.peakEvalDepth, kMaxEvalNesting);
}

TEST(Macros, NestingIsBoundedPerLevel) {
  Harness h;
  // The 150 parentheses here and the 150 around the call are counted separately, because the
  // macro's text is evaluated on a level of its own.
  std::u16string inner = std::u16string(150, u'(') + u"7" + std::u16string(150, u')');
  h.define(u"Macros", u"inner", inner);
  EXPECT_EQ(h.eval(std::u16string(150, u'(') + u"inner" + std::u16string(150, u')')), 7);
  EXPECT_TRUE(h.errors().empty());
  std::u16string tooDeep = std::u16string(kMaxEvalNesting + 1, u'(') + u"1";
  EXPECT_EQ(h.eval(tooDeep), 0);
  ASSERT_EQ(h.errors().size(), 1u);
  EXPECT_TRUE(h.errors()[0].starts_with(u"Wrong expression|Expression|((("));
}

TEST(Budget, RunningOutIsReportedOnceAndEndsTheRun) {
  Harness h;
  h.ctx.logging = true;
  h.ctx.stepBudget = 100;
  h.define(u"Items", u"it", u"varset(2,2),,U");
  // The condition stays 1, so the first loop uses up all 100 steps and the sum is 100. The second
  // loop and varset add nothing.
  EXPECT_EQ(h.eval(u"loop(1)+loop(1)+varset(1,5)"), 100);
  EXPECT_EQ(h.ctx.variables[1], 0);  // no operation runs after the end
  EXPECT_EQ(RunItem(h.ctx, u"it", u""), 0);
  EXPECT_EQ(h.ctx.variables[2], 0);
  EXPECT_EQ(h.errors(), std::vector<std::u16string>{u"Too many steps|Expression|1"});
  EXPECT_EQ(h.system.boxes.size(), 1u);
  EXPECT_NE(h.logText().find("\tERR\t'Too many steps', Expression: 1\n"), std::string::npos);
  EXPECT_EQ(h.ctx.undo, u"");
}

TEST(Actions, RunItemCallsInOrderAndStopAtStrayCharacters) {
  Harness h;
  h.define(u"Items", u"a", u"varset(1,varget(1)*10+#1)");
  // Each call appends a digit, so 123 proves the order. The comma ends the action before a(4),
  // which would have made it 1234.
  h.define(u"Actions", u"act", u"a(1) a(2)  a(3) , a(4)");
  EXPECT_EQ(RunAction(h.ctx, u"act"), 1);
  EXPECT_EQ(h.ctx.variables[1], 123);
  EXPECT_EQ(RunAction(h.ctx, u"none"), 0);
  EXPECT_EQ(h.errors(), std::vector<std::u16string>{u"Unavailable key|Actions|none"});
}

TEST(Reports, OkEndsTheRunAndLogLinesAreWritten) {
  Harness h;
  h.ctx.logging = true;
  h.define(u"Items", u"i", u"varset(1,2)");
  RunItem(h.ctx, u"i", u"x");
  // A function text made of a call logs two lines, one for the call and one marked F for the whole
  // text.
  h.runText(u"1()");
  h.system.answerOk = true;
  // The error line is in the expected log, so it must be written before OK leaves the run.
  EXPECT_THROW(RunItem(h.ctx, u"missing", u""), ExitCalled);
  std::string expected =
      "09:05:07   4242\t\tvarset(1,2) -> 1\n"
      "09:05:07   4242\tF\tvarset(1,2) -> 1\n"
      "09:05:07   4242\tI\ti(x) -> 1\n"
      "09:05:07   4242\t\t1() -> 1\n"
      "09:05:07   4242\tF\t1() -> 1\n"
      "09:05:07   4242\tERR\t'Unavailable key', Items: missing\n";
  EXPECT_EQ(h.logText(), expected);
  EXPECT_EQ(h.system.files[u"log"].substr(0, 2), "\xFF\xFE");
}

TEST(Undo, RoomAndSaving) {
  Harness h;
  // Each entry costs its length plus one for a separator, and that must be less than the room
  // left. 2046 characters cost 2047 of 2048 and leave 1, so even b, which costs 2, no longer fits.
  AppendUndo(h.ctx, std::u16string(2046, u'a'));  // needs 2047 < 2048
  EXPECT_EQ(h.ctx.undoRoom, 1);
  AppendUndo(h.ctx, u"b");  // dropped whole
  EXPECT_EQ(h.ctx.undo.size(), 2046u);
  ClearUndo(h.ctx);
  AppendUndo(h.ctx, u"x(1)");
  AppendUndo(h.ctx, u"y");
  EXPECT_EQ(h.ctx.undo, u"x(1) y");
  EXPECT_TRUE(SaveUndo(h.ctx, u""));
  // Saving does not clear the record, so the same text can go to a second key.
  EXPECT_TRUE(SaveUndo(h.ctx, u"Restore"));
  EXPECT_EQ(h.profile.get(u"own.ini", u"Actions", u"Undo"), u"x(1) y");
  EXPECT_EQ(h.profile.get(u"own.ini", u"Actions", u"Restore"), u"x(1) y");
  AppendUndo(h.ctx, std::u16string(2047, u'c'));
  EXPECT_EQ(h.ctx.undo, u"x(1) y");
}

}  // namespace
}  // namespace ravlin::testing
