#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <utility>

#include "oncue/eparser.h"
#include "oncue/number_text.h"
#include "test_text.h"

namespace oncue {
namespace {
using testing::N;
using testing::U;

struct Row {
  const char* expr;
  const char* result;  // or the error text when `error` is not pNoError
  TParserEMessage error = TParserEMessage::pNoError;
};

TFEParser MakeParser() {
  TFEParser p;
  p.SetPrecision(2);
  p.GetVariable = [](const std::u16string& name, bool& exists) {
    // The flag alone decides whether a variable is defined: an unknown name also gets a text back
    // here, and %NO_SUCH% is still an error.
    exists = name == u"PATH" || name == u"A";
    return name == u"PATH" ? std::u16string(u"C:\\bin") : std::u16string(u"aval");
  };
  p.FuncExists = [](const std::u16string& name) { return name == u"Twice" || name == u"Count"; };
  p.ExecuteFunc = [](const std::u16string& name, std::vector<TPRes>& params, int last, TPRes& res) {
    if (name == u"Count") {
      // `last` is the index of the last parameter. A bare Count passes -1 and gives 0, while
      // Count() has one empty parameter, index 0, and gives 1.
      res.Value = IntToText(last + 1);
      return true;
    }
    // Returning false makes the evaluator throw pErrorInFunc, which a bare Twice relies on further
    // down.
    if (params.empty()) return false;
    res.Value = params[0].Value + params[0].Value;
    return true;
  };
  return p;
}

TEST(Evaluator, TableOfExpressions) {
  using E = TParserEMessage;
  const Row rows[] = {
      {"2+3*4", "14"},
      {"(2+3)*4", "20"},
      {"7/2", "3.50"},
      {"4/2", "2"},
      {"5/0", "5 / 0", E::pZeroDivision},
      {"1/4", "0.25"},
      {"1/3", "0.33"},
      {"abc", "abc"},
      {"'a''b'", "a''b"},
      {"'abc", "abc", E::pBadQuotes},
      {"%PATH%", "C:\\bin"},
      {"%NO_SUCH%", "%NO_SUCH%", E::pUndefinedVariable},
      {"%A B%", "%A", E::pBadVariable},
      {"1<2", "1"},
      {"1<2 and 2<3", "1"},
      {"1 and 1", "1 and", E::pBooleanLError},
      {"not true", "0"},
      {"not 1", "not 1", E::pBooleanRError},
      {"x = -1", "x = -1", E::pBadSyntax},
      {"ABC = abc", "1"},
      {"10 > 9", "1"},
      {"10 > 9x", "1"},
      {"1+x", "1 + x", E::pNumConvRError},
      {"'' + 1", " + 1", E::pNumConvLError},
      {"a & b & 1+1", "ab2"},
      {"-3", "-3.00000"},
      {"0-3", "-3"},
      {"", ""},
      {"1 2", "1"},
      {"true or false", "1"},
      {"1<>1", "0"},
      {"2>=2 and 1<=0", "0"},
      {"true and 1", "and 1", E::pBooleanRError},
      {"\"x\" & 'y'", "xy"},
      {"1.5*2", "3"},
      {"12abc > 11", "1"},
      {"abc < 1", "1"},
      {"(1", "(1 ", E::pBadBrackets},
      {"Twice(ab)", "abab"},
      {"Count()", "1"},
      {"Count(1,2,3)", "3"},
      {"Count", "0"},
      {"Count + 1", "1"},
      {"1e2+1", "101"},
      // Hazards: a character that starts no token, commas in plain brackets, deep nesting.
      {"1 ^ 2", "1 ^ 2", E::pBadSyntax},
      {"Count(1,^)", "Count(1,^)", E::pBadSyntax},
      {"(1,2)", "2"},
      {"(1,)", ""},
      {"()", ""},
  };
  for (const Row& row : rows) {
    TFEParser p = MakeParser();
    p.SetExpr(U(row.expr));
    if (row.error == E::pNoError) {
      EXPECT_EQ(N(p.GetResult()), row.result) << row.expr;
      continue;
    }
    try {
      const std::string got = N(p.GetResult());
      ADD_FAILURE() << row.expr << " gave " << got;
    } catch (const TParserException& e) {
      EXPECT_EQ(e.ErrorCode, row.error) << row.expr;
      EXPECT_EQ(N(e.ErrorString), row.result) << row.expr;
    }
  }
}

TEST(Evaluator, UnknownCharacterAfterOperandEndsOrReports) {
  TFEParser p = MakeParser();
  // The call itself is complete, but & needs a right operand and the exclamation mark starts none.
  p.SetExpr(u"Twice(2+3) & !");
  EXPECT_THROW(p.GetResult(), TParserException);
}

TEST(Evaluator, BooleanResultAndKinds) {
  TFEParser p = MakeParser();
  p.SetExpr(u"1<2");
  EXPECT_TRUE(p.GetResultBool());
  p.SetExpr(u"1");
  EXPECT_TRUE(p.GetResultBool());
  // True means the result is exactly 1, not any number other than zero.
  p.SetExpr(u"2");
  EXPECT_FALSE(p.GetResultBool());
  EXPECT_EQ(p.Expr(), u"2");
  EXPECT_EQ(p.GetSourceExpr(), u"2");
}

TEST(Evaluator, MissingCallbacks) {
  TFEParser p;  // no callbacks: words are text, variables undefined
  p.SetExpr(u"Twice(1)");
  EXPECT_EQ(p.GetResult(), u"Twice");  // the rest after a complete operand is ignored
  p.SetExpr(u"%X%");
  EXPECT_THROW(p.GetResult(), TParserException);
  p.SetExpr(u"word");
  EXPECT_EQ(p.GetResult(), u"word");
}

TEST(Evaluator, FailingFunctionRaisesErrorInFunc) {
  TFEParser p = MakeParser();
  p.SetExpr(u"Twice");
  try {
    p.GetResult();
    FAIL();
  } catch (const TParserException& e) {
    EXPECT_EQ(e.ErrorCode, TParserEMessage::pErrorInFunc);
    EXPECT_EQ(e.ErrorString, u"Twice");
  }
}

TEST(Evaluator, DeepNestingIsReportedNotOverflowed) {
  TFEParser p = MakeParser();
  // Each bracket opens another level, so unlimited recursion would exhaust the stack; the
  // evaluator has to stop early and throw.
  p.SetExpr(std::u16string(100000, u'('));
  EXPECT_THROW(p.GetResult(), TParserException);
}

// The C runtime's locale belongs to the whole host process: another library
// may switch it to one with a decimal comma at any time.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // Systems name their locales differently, so the names are tried until one is accepted.
    for (const char* name : {"German_Germany.1252", "de_DE.UTF-8", "de_DE", "German", "de-DE"}) {
      if (std::setlocale(LC_ALL, name)) return;
    }
    GTEST_SKIP() << "no locale with a decimal comma on this system";
  }
  // The locale is shared by the process and would otherwise carry over into the tests that follow.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, NumbersKeepTheDecimalPoint) {
  ASSERT_EQ(std::localeconv()->decimal_point[0], ',');
  const std::pair<const char*, const char*> rows[] = {
      {"1.5+1", "2.50"}, {"7/2", "3.50"}, {"-2.25", "-2.25000"}, {"0.5 < 0.6", "1"}};
  for (const auto& [expr, result] : rows) {
    TFEParser p = MakeParser();
    p.SetExpr(U(expr));
    EXPECT_EQ(N(p.GetResult()), result) << expr;
  }
  EXPECT_EQ(StrictToFloat(u"1.5"), 1.5);
  EXPECT_EQ(LenientToFloat(u"2.5x"), 2.5);
}

// The strict form wants the whole text to be a number; the lenient one reads what it can from the
// start, so 12abc is 12 and abc is 0. Integers may have leading spaces but no trailing ones, and a
// value out of range gives no result instead of a clamped one: 4294967296 is one more than 32 bits
// hold.
TEST(NumberText, Conversions) {
  EXPECT_EQ(StrictToFloat(u" -1.5e1"), -15.0);
  EXPECT_FALSE(StrictToFloat(u"12abc"));
  EXPECT_FALSE(StrictToFloat(u""));
  EXPECT_EQ(LenientToFloat(u"12abc"), 12.0);
  EXPECT_EQ(LenientToFloat(u"abc"), 0.0);
  EXPECT_EQ(FormatNumber(-3, 2), u"-3");
  EXPECT_EQ(FormatNumber(1.0 / 3, 2), u"0.33");
  EXPECT_EQ(FormatFixed(1e20, 2), u"100000000000000000000.00");
  EXPECT_EQ(StrictToFloat(u"+.5"), 0.5);
  EXPECT_EQ(LenientToFloat(u"1e999x"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(LenientToFloat(u"-1e-999"), 0.0);
  EXPECT_EQ(ToInt64(u"$FF"), 255);
  EXPECT_EQ(ToInt64(u"0x10"), 16);
  EXPECT_EQ(ToInt64(u" -12"), -12);
  EXPECT_FALSE(ToInt64(u"12 "));
  EXPECT_FALSE(ToInt64(u"99999999999999999999"));
  EXPECT_FALSE(ToInt32(u"4294967296"));
}

}  // namespace
}  // namespace oncue
