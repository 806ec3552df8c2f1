/*
 * Checks the text steps that come before evaluation: preparation, splitting off calls and
 * arguments, and parameter substitution. Prepared text marks quotes with \v, and the later steps
 * skip over what lies between two marks.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"

namespace ravlin::testing {
namespace {

TEST(TextPrep, PreparesQuotesCommentsAndSpaces) {
  struct Row {
    const char16_t* in;
    bool removeSpaces;
    const char16_t* out;
  } rows[] = {
      {u"a b\tc", true, u"abc"},
      {u"a b\tc", false, u"a b c"},
      {u"f(`a b;c`) ; comment", true, u"f(\va b;c\v)"},
      {u"x(<`a`b`>)y", true, u"x(\va`b\v)y"},
      {u"`unclosed", true, u"\vunclosed"},
  };
  for (const Row& row : rows) EXPECT_EQ(PrepareText(row.in, row.removeSpaces), row.out) << U8(row.in);
}

TEST(TextPrep, ParsesCalls) {
  ParsedCall c = ParseCall(u"vem(\va)b\v,(1))rest");
  EXPECT_EQ(c.name, u"vem");
  EXPECT_EQ(c.arguments, u"\va)b\v,(1)");
  // Name and parenthesis take 4, the quoted part 5, the comma 1, (1) 3 and the closing one 1,
  // together 14; the quoted ) is not counted as a closing one.
  EXPECT_EQ(c.consumed, 14u);
  ParsedCall bare = ParseCall(u"varcnt+1");
  EXPECT_EQ(bare.name, u"varcnt");
  EXPECT_EQ(bare.consumed, 6u);
  ParsedCall open = ParseCall(u"f(1,2");
  EXPECT_TRUE(open.name.empty());
  EXPECT_EQ(open.consumed, 5u);
  EXPECT_EQ(ParseCall(u",x").consumed, 0u);
  EXPECT_EQ(ParseCall(u"#1(a)").name, u"#1");
}

TEST(TextPrep, SplitsTopLevelArguments) {
  std::vector<std::u16string_view> args = SplitArguments(u"a,f(b,c),\vd,e\v,");
  // A trailing comma adds no argument, yet a lone comma gives one empty argument.
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[1], u"f(b,c)");
  EXPECT_EQ(args[2], u"\vd,e\v");
  EXPECT_EQ(SplitArguments(u",").size(), 1u);
  EXPECT_TRUE(SplitArguments(u"").empty());
}

TEST(TextPrep, SubstitutesParametersOnce) {
  std::u16string args = PrepareText(u"a,`b,c`,d", true);
  // Only one digit is read, so #10 is parameter 1 followed by 0. The missing #4 becomes empty.
  EXPECT_EQ(SubstituteParameters(u"#0:#1:#2:#3:#4:#10:#x:`#1`", u"X", args), u"X:a:\vb,c\v:d::a0:#x:`a`");
  // Inserted text is not scanned again, so an argument #1 cannot expand endlessly.
  EXPECT_EQ(SubstituteParameters(u"#1#1", u"X", u"#1"), u"#1#1");
}

}  // namespace
}  // namespace ravlin::testing
