#include <gtest/gtest.h>

#include "fake_system.h"
#include "oncue/args.h"
#include "oncue/engine.h"
#include "test_text.h"

namespace oncue {
namespace {
using testing::FakeSystem;

// NextArg returns the first argument and shortens its input to the rest. After a bare word the
// separating space goes too (rest "def"), after a quoted one it stays (rest " c"). A quoting error
// empties both.
TEST(NextArg, QuotingRows) {
  struct Row {
    std::u16string input, arg, rest;
    int message;  // 0: no report
  } rows[] = {
      {u"  abc def", u"abc", u"def", 0},
      {u"abc", u"abc", u"", 0},
      {u"\"a b\" c", u"a b", u" c", 0},
      {u"\"say \"\"hi\"\"\" more", u"say \"hi\"", u" more", 0},
      {u"'it''s'", u"it's", u"", 0},
      {u"\"ab\"c d", u"", u"", 6},
      {u"\"abc def", u"", u"", 5},
      {u"%abc", u"%abc", u"", 0},
      {u"", u"", u"", 0},
  };
  for (const auto& row : rows) {
    FakeSystem sys;
    TEngine e(sys);
    std::u16string s = row.input;
    EXPECT_EQ(e.NextArg(s), row.arg) << testing::N(row.input);
    EXPECT_EQ(s, row.rest) << testing::N(row.input);
    if (row.message == 0) {
      EXPECT_TRUE(sys.boxes.empty()) << testing::N(row.input);
    } else {
      ASSERT_EQ(sys.boxes.size(), 1u);
      EXPECT_EQ(sys.LastMessage(), row.message == 5 ? u"Missing closing quote for string:  abc def"
                                                    : u"Unexpected quote \" in string: ab\"c d");
    }
  }
}

// A percent sign before a quoted text asks for evaluation, so %"1+2" yields 3.
TEST(NextArg, EvaluatedArgument) {
  FakeSystem sys;
  TEngine e(sys);
  std::u16string s = u"%\"1+2\" next";
  EXPECT_EQ(e.NextArg(s), u"3");
  EXPECT_EQ(s, u" next");
  s = u"%\"1/0\"";
  EXPECT_EQ(e.NextArg(s), u"1/0");  // the error is reported and the text kept
  EXPECT_EQ(sys.LastMessage(), u"Division by zero in operation: 1 / 0");
}

TEST(Switches, Rows) {
  bool v = false;
  EXPECT_TRUE(SwitchOnOff(u"/ev", u"/EV", v));
  EXPECT_TRUE(v);
  EXPECT_TRUE(SwitchOnOff(u"/EV-", u"/EV", v));
  EXPECT_FALSE(v);
  // After the name a single minus may follow and nothing else, so /EVX and /EV-- are other
  // switches.
  EXPECT_FALSE(SwitchOnOff(u"/EVX", u"/EV", v));
  EXPECT_FALSE(SwitchOnOff(u"/EV--", u"/EV", v));
  EXPECT_EQ(SwitchValue(u"/W:500"), u"500");
  EXPECT_EQ(SwitchValue(u"/CD:\"a b\""), u"a b");
  EXPECT_EQ(SwitchValue(u"/WAIT"), u"");
  EXPECT_TRUE(IsSwitch(u"  /x"));
  EXPECT_FALSE(IsSwitch(u"x/"));
}

TEST(Names, ValidAndInvalid) {
  EXPECT_TRUE(IsValidName(u"1x"));
  EXPECT_TRUE(IsValidName(u"A_b9"));
  EXPECT_FALSE(IsValidName(u""));
  EXPECT_FALSE(IsValidName(u"a-b"));
  EXPECT_FALSE(IsValidName(u"ä"));
}

TEST(Unescape, Rows) {
  const std::pair<std::u16string, std::u16string> rows[] = {{u"a\\nb", u"a\r\nb"},   {u"\\t", u"\t"},
                                                            {u"\\\\n", u"\\n"},      {u"\\x", u"\\x"},
                                                            {u"\\\\\\n", u"\\\r\n"}, {u"\\", u"\\"}};
  for (const auto& [in, out] : rows) EXPECT_EQ(Unescape(in), out) << testing::N(in);
}

}  // namespace
}  // namespace oncue
