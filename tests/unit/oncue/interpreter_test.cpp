#include <gtest/gtest.h>

#include "oncue/commands.h"
#include "oncue/engine.h"
#include "runner.h"
#include "test_text.h"

namespace oncue {
namespace {
using testing::FakeSystem;
using testing::N;
using testing::U;

using testing::Runner;

TEST(Script, NumberingCommentsAndPragmas) {
  FakeSystem sys;
  TEngine e(sys);
  const bool subprocess = e.LoadScriptText(
      u"  first  \r\n\n#{\nhidden\n#}\n#}\nhidden too\n#{\nPragmaOncueLoadInSubprocess\n"
      u"Pragma OncueBlockUnload extra\nPragma  OncueAllowWriteEnv\nPragma OncueFinalizeSection\nlast");
  EXPECT_TRUE(subprocess);
  EXPECT_TRUE(e.allowWriteEnv);
  EXPECT_TRUE(sys.log.empty());  // the pragma with a further word is ignored
  ASSERT_EQ(e.script.onInit.size(), 1u);
  EXPECT_EQ(e.script.onInit[0].Number, 1);
  EXPECT_EQ(e.script.onInit[0].Text, u"first");
  ASSERT_EQ(e.script.onFinish.size(), 1u);
  EXPECT_EQ(e.script.onFinish[0].Number, 13);
  EXPECT_EQ(e.script.onFinish[0].Text, u"last");
}

TEST(Script, BlockUnloadAndLanguagePragmas) {
  FakeSystem sys;
  TEngine e(sys);
  e.paths.LangFile = u"x.lng";
  sys.ini[{u"x.lng", u"OncueLanguage", u"21"}] = u"Unbekannt: %s";
  EXPECT_FALSE(e.LoadScriptText(u"pragma oncueblockunload\nPragma OncueLanguage"));
  EXPECT_EQ(sys.log, std::vector<std::u16string>{u"pin"});
  EXPECT_EQ(e.messages.Text(21), u"Unbekannt: %s");
}

// The box count separates a branch skipped on purpose (0) from a line that was reported (1), which
// the value of OUT alone cannot do. In the second row 1=2 is false and 2=2 is true, so OUT becomes
// elif and the Else part is skipped.
TEST(Conditionals, Table) {
  struct Row {
    const char* script;
    const char* expectedOut;  // value of OUT afterwards ("" when never set)
    int boxes;
  } rows[] = {
      {"If 1=1 then\nSet OUT yes\nElse\nSet OUT no\nEndIf", "yes", 0},
      {"If 1=2 Then\nSet OUT yes\nElseIf 2=2 Then\nSet OUT elif\nElse\nSet OUT no\nEndIf", "elif", 0},
      {"If 1=2 Then\nSet OUT yes\nElseIf 2=3 Then\nSet OUT elif\nElse\nSet OUT no\nEndIf", "no", 0},
      {"If 1=1 Then\nSet OUT a\nElseIf 2=2 Then\nSet OUT b\nEndIf", "a", 0},
      {"If 1=1\nSet OUT after", "", 1},                              // message 19 ends the run
      {"If 1=2 Then\nIf 1=1 Then\nEndIf\nEndIf\nSet OUT x", "", 1},  // inner If restarts; outer EndIf has no If
      {"Exit\nSet OUT x", "", 0},
      {"If 1=2 Then\nExit\nEndIf\nSet OUT x", "x", 0},
      {"If Not (1=2) Then\nSet OUT neg\nEndIf", "neg", 0},
      {"If Not 1=2 Then\nSet OUT neg\nEndIf", "", 1},  // "not 1" is no boolean
      {"Else\nSet OUT x", "", 1},
      {"If 1/0 Then\nSet OUT x", "", 1},
      {"NoSuchCommand a\nSet OUT went_on", "went_on", 1},
  };
  for (const Row& row : rows) {
    Runner r;
    r.RunScript(row.script);
    EXPECT_EQ(r.Var("OUT"), row.expectedOut) << row.script;
    EXPECT_EQ(static_cast<int>(r.sys.boxes.size()), row.boxes) << row.script;
  }
}

TEST(Conditionals, Message20NamesTheKeywordAsTheLanguageSpellsIt) {
  Runner r;
  r.ExpectReports({{"elseif 1=1 then", u"\"ElseIf\" keyword has not opening \"If\""},
                   {"ELSE", u"\"Else\" keyword has not opening \"If\""},
                   {"endIF", u"\"EndIf\" keyword has not opening \"If\""}});
}

TEST(Conditionals, FunctionFormWithFileExist) {
  Runner r;
  r.sys.files[u"C:\\data\\a.txt"] = "x";
  r.sys.env[u"DIR"] = u"C:\\data";
  r.RunScript(
      "If FileExist %DIR%\\a.txt Then\nSet A found\nEndIf\n"
      "If Not FileExist C:\\none Then\nSet B missing\nEndIf\n"
      "If FileExist(\"C:\\data\\a.txt\") = 1 Then\nSet C expr\nEndIf");
  EXPECT_EQ(r.Var("A"), "found");
  EXPECT_EQ(r.Var("B"), "missing");
  EXPECT_EQ(r.Var("C"), "expr");
  EXPECT_TRUE(r.sys.boxes.empty()) << N(r.sys.LastMessage());
}

TEST(Conditionals, StateCarriesIntoFinalisation) {
  Runner r;
  r.e.LoadScriptText(u"If 1=2 Then\nExit\nPragma OncueFinalizeSection\nSet F ran\nEndIf\nSet G ran");
  r.e.RunLines(r.e.script.onInit);
  // The If was false, so Exit was skipped and did not end the run. Skipping goes on through Set F
  // until EndIf closes the block, and then Set G runs.
  r.e.RunLines(r.e.script.onFinish);
  EXPECT_EQ(r.Var("F"), "");  // the block opened in the start-up section is still skipping
  EXPECT_EQ(r.Var("G"), "ran");
}

TEST(Variables, EnvironmentHidesScriptVariables) {
  Runner r;
  r.sys.env[u"X"] = u"env";
  r.RunScript("Set X 5\nSet Y %X%");
  EXPECT_EQ(r.Var("Y"), "env");
  // FindVariable looks at script variables alone, so it shows the 5 that was stored while %X%
  // still gives the environment's value.
  EXPECT_EQ(N(r.e.FindVariable(u"X")->VarValue), "5");
  EXPECT_EQ(N(r.sys.env[u"X"]), "env");
}

TEST(Variables, AllowWriteEnvSendsWritesToTheEnvironment) {
  Runner r;
  r.sys.env[u"X"] = u"env";
  r.RunScript("Pragma OncueAllowWriteEnv\nSet X 5");
  EXPECT_EQ(N(r.sys.env[u"X"]), "5");
  EXPECT_EQ(r.e.FindVariable(u"X"), nullptr);
}

TEST(Variables, ConstantsAndMacros) {
  Runner r;
  r.e.SetVar(u"K", u"1", TVarType::vtConstant);
  r.RunScript("Set K 2");
  EXPECT_EQ(r.Var("K"), "1");
  EXPECT_EQ(r.sys.LastMessage(), u"Can't redefine constant: K");
  r.e.DefineMacro(u"M", [](char16_t* b, std::int32_t, std::int32_t) {
    b[0] = u'm';
    return 0;
  });
  EXPECT_EQ(r.Var("M"), "m");
  // The name differs from M only in case. Defining it adds a second box to the one the constant
  // caused.
  r.e.DefineMacro(u"m", nullptr);
  EXPECT_EQ(r.sys.boxes.size(), 2u);
}

TEST(Expand, Rows) {
  FakeSystem sys;
  TEngine e(sys);
  sys.env[u"A"] = u"1";
  e.SetVar(u"B", u"%A%", TVarType::vtNormal);
  // Expansion is a single pass: %B% yields the text %A%, which is not expanded again. Unknown
  // names, an empty %% and a lone percent sign stay as written.
  const std::pair<std::u16string, std::u16string> rows[] = {
      {u"x%A%y", u"x1y"}, {u"%B%", u"%A%"}, {u"%NONE% 50%", u"%NONE% 50%"}, {u"%%", u"%%"}, {u"100%", u"100%"},
      {u"%A%%A%", u"11"}, {u"", u""}};
  for (const auto& [in, out] : rows) EXPECT_EQ(e.Expand(in), out) << N(in);
}

TEST(Expressions, CommandsCalledFromExpressions) {
  Runner r;
  r.RunScript(
      "Set /C A \"StrUpper('abc') & StrLen('four')\"\n"
      "Set /C B \"StrPos('~/S', 'aXb', 'x')\"\n"
      "Set /C C \"1+\"\n"
      "Set E %\"1+2\"");
  EXPECT_EQ(r.Var("A"), "ABC4");
  EXPECT_EQ(r.Var("B"), "0");
  EXPECT_EQ(r.Var("C"), "");  // evaluator error: reported, not assigned
  EXPECT_EQ(r.Var("E"), "3");
}

// Commands called from expressions that evaluate their own argument nest one
// evaluation in another; all of them share one budget with the brackets.
TEST(Expressions, NestedEvaluationsShareOneBudget) {
  const std::string self = "Set('~/C','%X%')";
  const std::string rows[] = {
      self,                                                // a chain of Set /C
      std::string(60, '(') + self + std::string(60, ')'),  // brackets around it
      "StrLen(" + self + ")",                              // another command between
      self + " & " + self + " & " + self,                  // fanning out at every level
  };
  for (const std::string& x : rows) {
    Runner r;
    r.e.SetVar(u"X", U(x), TVarType::vtNormal);
    r.RunScript("Set /C Y \"%X%\"\nSet AFTER yes");
    ASSERT_EQ(r.sys.boxes.size(), 1u) << x;  // reported once, however wide the fan
    EXPECT_TRUE(r.sys.LastMessage().starts_with(u"Incorrect syntax in expression: ")) << x;
    EXPECT_EQ(r.Var("AFTER"), "yes") << x;  // the script goes on as after any error
    EXPECT_LE(r.e.PeakNesting(), kMaxNesting + 4) << x;
  }
}

TEST(Expressions, ShallowNestedEvaluationsStillWork) {
  Runner r;
  // The inner Set names no variable and hands back its result: 100*10 gives 1000, and StrLen of
  // that is 4.
  r.e.SetVar(u"X", u"StrLen(Set('~/C','100*10'))", TVarType::vtNormal);
  r.RunScript("Set /C Y \"%X%\"");
  EXPECT_EQ(r.Var("Y"), "4");
  EXPECT_TRUE(r.sys.boxes.empty()) << N(r.sys.LastMessage());
}

}  // namespace
}  // namespace oncue
