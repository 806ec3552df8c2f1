/*
 * Checks the built-in functions of the expression language by evaluating short expressions through
 * a Harness. It gives access to the variables, the error list, the requested sleeps and the stored
 * profile, so a test can look at an expression's side effects as well as its value.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "ravlin/engine/language.h"

namespace ravlin::testing {
namespace {

TEST(Builtins, ControlFunctionsAndVariables) {
  // The rows share one harness and run in order, so a varget row reads what earlier rows stored.
  // varset returns the index it wrote, or 4096 when the index is outside 0 to 4095. A loop returns
  // its body's last value: "for(varset(2,varget(2)+1),1,)" gives 2, while variable 2 holds 1,
  // because the empty argument runs nothing.
  struct Row {
    const char16_t* expression;
    std::int32_t value;
  } rows[] = {
      {u"varset(4095,7)", 4095},
      {u"varget(4095)", 7},
      {u"varset(4096,7)", 4096},
      {u"varset(-1,7)", 4096},
      {u"varget(4096)", 0},
      {u"varcnt()", 4096},
      {u"for(varset(@,7),1,5,9)", 9},
      {u"varget(5)", 7},
      {u"for(varset(2,varget(2)+1),1,)", 2},
      {u"varget(2)", 1},
      {u"for(1)", 0},
      {u"foreach(varset(@,0),0,10)", 9},
      {u"varget(5)", 0},
      {u"foreach(1,5,5)", 0},
      {u"foreach(@,0,10,3)", 9},
      {u"foreach(1,0,10,0)", 0},
      {u"foreach(1,0,10,-1)", 0},
      {u"if(1,2,3)", 2},
      {u"if(0,2,3)", 3},
      {u"if(0,2)", 0},
      {u"null()", 1},
      {u"null(x)", 0},
      {u"test(2*3)", 6},
      {u"eval(2*3,9)", 6},
      {u"DELAY(10)", 1},
      {u"delay(-5)", 1},
      {u"varset(,)", 0},
  };
  Harness h;
  for (const Row& row : rows) EXPECT_EQ(h.eval(row.expression), row.value) << U8(row.expression);
  // Only the delay of 10 reaches the system; the negative one returns 1 without sleeping.
  EXPECT_EQ(h.system.sleeps, std::vector<std::uint32_t>{10});
  EXPECT_TRUE(h.errors().empty());
}

TEST(Builtins, LoopCountsLeadingNonZeroVariables) {
  Harness h;
  // Variables 0 to 4 become 1 to 5 and variable 5 stays 0, so the loop stops at index 5 and
  // returns 5.
  for (int i = 0; i < 5; ++i) h.ctx.variables[i] = i + 1;
  EXPECT_EQ(h.eval(u"loop(varget(@))"), 5);
  Harness fresh;
  EXPECT_EQ(fresh.eval(u"loop(varget(#))"), 0);  // "#" is not bound there: a macro call
  EXPECT_EQ(fresh.errors(), std::vector<std::u16string>{u"Unavailable key|Macros|#"});
}

TEST(Builtins, EndlessLoopIsCutByTheStepBudget) {
  Harness h;
  h.ctx.stepBudget = 1000;
  // The condition never turns 0, so only the budget ends the loop, and the turns made so far are
  // returned.
  EXPECT_EQ(h.eval(u"loop(1)"), 1000);
}

TEST(Builtins, IfEvaluatesOnlyTheTakenBranch) {
  Harness h;
  h.define(u"Items", u"a", u"varset(1,1)");
  h.define(u"Items", u"b", u"varset(2,1)");
  h.eval(u"if(0,run_item(a),run_item(b))");
  EXPECT_EQ(h.ctx.variables[1], 0);
  EXPECT_EQ(h.ctx.variables[2], 1);
}

TEST(Builtins, RunItemRunActionAndSaveUndo) {
  Harness h;
  h.define(u"Items", u"set", u"varset(#1,#2)");
  h.define(u"Actions", u"act", u"set(3,4)");
  // The arguments replace #1 and #2, so this runs varset(1,2) and returns the index 1. The action
  // below calls the same item directly by its name.
  EXPECT_EQ(h.eval(u"run_item(`set`,1,2)"), 1);
  EXPECT_EQ(h.ctx.variables[1], 2);
  EXPECT_EQ(h.eval(u"run_action(act)"), 1);
  EXPECT_EQ(h.ctx.variables[3], 4);
  AppendUndo(h.ctx, u"u");
  EXPECT_EQ(h.eval(u"save_undo(Keep)"), 1);
  EXPECT_EQ(h.profile.get(u"own.ini", u"Actions", u"Keep"), u"u");
  // A missing argument is reported as an error, yet the call still returns 1.
  EXPECT_EQ(h.eval(u"delay()"), 1);
  EXPECT_EQ(h.errors(), std::vector<std::u16string>{u"Wrong expression|Expression|"});
}

}  // namespace
}  // namespace ravlin::testing
