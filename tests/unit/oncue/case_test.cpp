// Oncue's case-insensitive comparisons over texts in several scripts: the evaluator's
// "=" and "<>", and the lookups of names (variables, commands, keywords).
#include <gtest/gtest.h>

#include "common/text/utf.h"
#include "oncue/args.h"
#include "oncue/eparser.h"
#include "tests/unit/common/case_pairs.h"

namespace oncue {
namespace {

std::u16string Evaluate(const std::u16string& expr) {
  TFEParser p;
  p.SetExpr(expr);
  return p.GetResult();
}

std::u16string Quoted(const std::u16string& t) { return u"'" + t + u"'"; }

TEST(CaseRules, EqualsIgnoresCaseInEveryScript) {
  for (const text::testing::CasePair& pair : text::testing::kCasePairs) {
    const std::string row = text::Utf16ToUtf8(pair.upper);
    EXPECT_EQ(Evaluate(Quoted(pair.upper) + u" = " + Quoted(pair.lower)), u"1") << row;
    EXPECT_EQ(Evaluate(Quoted(pair.lower) + u" <> " + Quoted(pair.upper)), u"0") << row;
    EXPECT_TRUE(EqualNoCase(pair.upper, pair.lower)) << row;
  }
  EXPECT_EQ(Evaluate(u"'Σ' = 'σ'"), u"1");
  EXPECT_EQ(Evaluate(u"'Σ' = 'Ξ'"), u"0");
  EXPECT_EQ(Evaluate(u"'ǅ' = 'dž'"), u"0");
  EXPECT_FALSE(EqualNoCase(u"Е", u"E"));  // Cyrillic and Latin letters that look alike
}

}  // namespace
}  // namespace oncue
