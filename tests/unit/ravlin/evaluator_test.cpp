/*
 * Checks the integer expression evaluator at two levels. Plain runs Evaluate on prepared text with
 * a hook that knows no calls, which isolates operators, numbers and error codes. Harness::eval
 * goes through the full engine, so calls have effects and failures become reports.
 */
#include <gtest/gtest.h>

#include <climits>

#include "fakes.h"
#include "ravlin/engine/evaluator.h"
#include "ravlin/engine/text_prep.h"

namespace ravlin::testing {
namespace {

struct Row {
  const char16_t* expression;
  std::int32_t value;
  EvalError error;
};

// The text is prepared with spaces removed, as Evaluate does not accept them. The depth counter is
// passed by reference and starts at 0 for each expression.
EvalResult Plain(std::u16string_view expression, const NamedValues& names = {}) {
  CallHook noCalls = [](std::u16string_view) { return CallResult{}; };
  int depth = 0;
  return Evaluate(PrepareText(expression, true), names, noCalls, depth);
}

TEST(Evaluator, ArithmeticPrecedenceAndErrors) {
  // Rows pin 32-bit behaviour: 4294967297 is 2^32 + 1 and wraps to 1, a shift by 33 acts as a
  // shift by 1, and INT_MIN / -1 stays INT_MIN. Division truncates toward zero, 10-4-3 groups from
  // the left (the other way would give 9), and a parenthesis left open at the end is accepted. A
  // row with an error also expects the value 0.
  const Row rows[] = {
      {u"2+3*4", 14, EvalError::None},
      {u"2*3+4", 10, EvalError::None},
      {u"10-4-3", 3, EvalError::None},
      {u"2*-3", -6, EvalError::None},
      {u"-3*2", -6, EvalError::None},
      {u"!0+1", 2, EvalError::None},
      {u"~0", -1, EvalError::None},
      {u"$1F", 31, EvalError::None},
      {u"$ff", 255, EvalError::None},
      {u"$", 0, EvalError::None},
      {u"08", 8, EvalError::None},
      {u"7/2", 3, EvalError::None},
      {u"-7/2", -3, EvalError::None},
      {u"-7%2", -1, EvalError::None},
      {u"1/0", 0, EvalError::DivideByZero},
      {u"1%0", 0, EvalError::DivideByZero},
      {u"1<<33", 2, EvalError::None},
      {u"-8>>1", -4, EvalError::None},
      {u"5&&0", 0, EvalError::None},
      {u"5||0", 1, EvalError::None},
      {u"1?2:3", 2, EvalError::None},
      {u"0?2:3", 3, EvalError::None},
      {u"1?2", 0, EvalError::Misplaced},
      {u"1:2", 0, EvalError::Misplaced},
      {u"(1+2)*3", 9, EvalError::None},
      {u"(1+2", 3, EvalError::None},
      {u"()", 0, EvalError::Empty},
      {u"1+", 0, EvalError::Empty},
      {u"12ab", 0, EvalError::Unexpected},
      {u"", 0, EvalError::Empty},
      {u")", 0, EvalError::Misplaced},
      {u"*2", 0, EvalError::Unexpected},
      {u"3>=3==1", 1, EvalError::None},
      {u"1<2&&2<=2", 1, EvalError::None},
      {u"6^3|8", 13, EvalError::None},
      {u"4294967297", 1, EvalError::None},
      {u"-2147483648/-1", INT_MIN, EvalError::None},
      {u"-2147483648%-1", 0, EvalError::None},
  };
  for (const Row& row : rows) {
    EvalResult r = Plain(row.expression);
    EXPECT_EQ(r.value, row.value) << U8(row.expression);
    EXPECT_EQ(r.error, row.error) << U8(row.expression);
  }
}

TEST(Evaluator, SpaceIsAnUnexpectedToken) {
  CallHook noCalls = [](std::u16string_view) { return CallResult{}; };
  int depth = 0;
  // Evaluate is called directly here, because PrepareText would join the digits into 12.
  EXPECT_EQ(Evaluate(u"1 2", {}, noCalls, depth).error, EvalError::Unexpected);
}

TEST(Evaluator, NamedValuesEndAtNameCharacters) {
  std::int32_t six = 6;
  // The map holds a pointer, so the variable must outlive the evaluation. With 6 behind the name,
  // #&4 gives 6 & 4 = 4.
  NamedValues names{{u'#', &six}};
  EXPECT_EQ(Plain(u"#&4", names).value, 4);
  // "#1" is a call of the macro #1, which the plain hook does not know.
  EXPECT_EQ(Plain(u"#1", names).error, EvalError::Unexpected);
}

// Unclosed parentheses are not an error in themselves, so the failure comes from the nesting
// limit, which stops the recursion before it can exhaust the stack.
TEST(Evaluator, DeepNestingIsCutOff) {
  std::u16string deep(5000, u'(');
  deep += u"1";
  EXPECT_EQ(Plain(deep).error, EvalError::Unexpected);
}

TEST(Evaluator, LanguageExamples) {
  Harness h;
  // Neither && nor ?: skips an operand: varset runs even though the left side is 0, and both
  // branches of the conditional store their values.
  EXPECT_EQ(h.eval(u"0&&varset(1,9)"), 0);
  EXPECT_EQ(h.ctx.variables[1], 9);
  EXPECT_EQ(h.eval(u"1?varset(1,5):varset(2,6)"), 1);
  EXPECT_EQ(h.ctx.variables[1], 5);
  EXPECT_EQ(h.ctx.variables[2], 6);
  EXPECT_EQ(h.eval(u"varcnt"), 4096);
  EXPECT_EQ(h.eval(u"VARCNT()+1"), 4097);
  EXPECT_TRUE(h.errors().empty());
}

TEST(Evaluator, ErrorsAreReportedAsWrongExpression) {
  Harness h;
  EXPECT_EQ(h.eval(u"1/0"), 0);
  // A quoted string as an operand looks up the empty macro first.
  EXPECT_EQ(h.eval(u"`x`"), 0);
  std::vector<std::u16string> expected = {u"Wrong expression|Expression|1/0", u"Unavailable key|Macros|",
                                          u"Wrong expression|Expression|\vx\v"};
  EXPECT_EQ(h.errors(), expected);
}

}  // namespace
}  // namespace ravlin::testing
