/*
 * Tests the string and list helpers: splitting a command line with quotes, splitting at a
 * separator, merging without duplicates, searching and comparing. The tables hold the edge cases
 * that callers may rely on.
 */
#include "qvpm/u/utils.h"

#include <gtest/gtest.h>

namespace {

using u::StringList;

// A quote opened inside a word still protects blanks but stays in the result, while the closing
// one is stripped: x"y z" gives x"y z. An unclosed quote runs to the end of the line.
TEST(QuotedSplit, SplitsAtBlanksOutsideQuotes) {
  struct Case {
    std::string line;
    StringList words;
  } const cases[] = {
      {"prog.exe /a  /b", {"prog.exe", "/a", "/b"}},
      {"\"C:\\Program Files\\x.exe\" -y", {"C:\\Program Files\\x.exe", "-y"}},
      {"say \"it's fine\"", {"say", "it's fine"}},
      {"echo \\\"a b\\\"", {"echo", "a", "b"}},
      {"a \"b c", {"a", "b c"}},
      {"", {}},
      {"   ", {""}},
      {"x\"y z\"", {"x\"y z"}},
      {" lead", {"lead"}},  // a blank at position 0 never separates; stripping removes it
      {"'single quoted' x", {"single quoted", "x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u::QuotedSplit(c.line), c.words) << c.line;
  }
}

TEST(Lists, SplitKeepsEmptyPiecesButNotAnEmptyText) {
  EXPECT_EQ(u::Split("", "\n"), StringList{});
  EXPECT_EQ(u::Split("a\n\nb", "\n"), (StringList{"a", "", "b"}));
  EXPECT_EQ(u::Split("a,", ","), (StringList{"a", ""}));
  EXPECT_EQ(u::Split("a>>b>>", ">>"), (StringList{"a", "b", ""}));
}

TEST(Lists, ConcatUniqueKeepsFirstOccurrences) {
  EXPECT_EQ(u::ConcatUnique({"a", "b", "a"}, {"b", "c"}), (StringList{"a", "b", "c"}));
  // Duplicates within one list are dropped too, not just those between the two.
  EXPECT_EQ(u::ConcatUnique({}, {"x", "x"}), (StringList{"x"}));
  EXPECT_EQ(u::IndexOf({"a", "b"}, "b"), 1);
  EXPECT_EQ(u::IndexOf({"a", "b"}, "B"), -1);
}

// The strict comparison needs equal order; the unsorted one needs equal length and the same
// values, so {"a"} and {"a", "a"} differ. Both respect case.
TEST(Lists, Comparisons) {
  struct Case {
    StringList a, b;
    bool strict, unsorted;
  } const cases[] = {
      {{"a", "b"}, {"a", "b"}, true, true},
      {{"a", "b"}, {"b", "a"}, false, true},
      {{"x", "x"}, {"x", "y"}, false, true},  // multiplicity is not compared
      {{"a"}, {"a", "a"}, false, false},
      {{"a"}, {"A"}, false, false},
      {{}, {}, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u::ListEqualStrict(c.a, c.b), c.strict);
    EXPECT_EQ(u::ListEqualUnsorted(c.a, c.b), c.unsorted);
  }
}

}  // namespace
