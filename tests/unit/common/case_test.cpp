// The case rules: the same table holds natively (Unicode data) and under Windows (the
// system's functions), so that native tests of the engines see what Windows does.
#include "common/text/case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/text/utf.h"
#include "tests/unit/common/case_pairs.h"

namespace {

TEST(Case, LowerCaseAndEqualityAcrossScripts) {
  for (const text::testing::CasePair& p : text::testing::kCasePairs) {
    const std::string row = text::Utf16ToUtf8(p.upper);
    EXPECT_EQ(text::LowerCase(p.upper), p.lower) << row;
    EXPECT_EQ(text::LowerCase(p.lower), p.lower) << row;
    EXPECT_TRUE(text::EqualNoCase(p.upper, p.lower)) << row;
    EXPECT_TRUE(text::EqualNoCase(p.lower, p.upper)) << row;
    EXPECT_EQ(text::CompareNoCase(p.upper, p.lower), 0) << row;
  }
}

TEST(Case, DifferentTextsStayDifferent) {
  const std::pair<std::u16string, std::u16string> kUnequal[] = {
      {u"a", u"á"},      {u"ǆ", u"dž"}, {u"Ǆ", u"DŽ"},
      {u"Σ", u"Ξ"},      {u"Е", u"Ё"},  {u"Е", u"E"},  // Cyrillic and Latin letters that look alike
      {u"txt", u"txt "}, {u"", u"a"},   {u"日本", u"日木"}};
  // Equality only: the system's linguistic order ranks the digraph "ǆ" with "dž".
  for (const auto& [a, b] : kUnequal) {
    EXPECT_FALSE(text::EqualNoCase(a, b)) << text::Utf16ToUtf8(a) << " / " << text::Utf16ToUtf8(b);
  }
}

TEST(Case, Utf8FormLowerCasesTheSame) {
  EXPECT_EQ(text::LowerCaseUtf8("C:\\ΑΒΓ\\ПРОГРАММА\\ǄEMAL.EXE"), "c:\\αβγ\\программа\\ǆemal.exe");
}

// Order of keys that differ between code units and the system's linguistic order.
TEST(Case, OrderIgnoresCase) {
  std::vector<std::u16string> keys = {u"ab", u"a-c", u"~t", u"7z", u"_x", u"AA", u"b"};
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return text::CompareNoCase(a, b) < 0; });
#ifdef _WIN32
  // lstrcmpiW: punctuation before digits before letters; a hyphen weighs less than a letter.
  const std::vector<std::u16string> expected = {u"_x", u"~t", u"7z", u"AA", u"ab", u"a-c", u"b"};
#else
  // Natively: the code units of the folded keys.
  const std::vector<std::u16string> expected = {u"7z", u"_x", u"a-c", u"AA", u"ab", u"b", u"~t"};
#endif
  EXPECT_EQ(keys, expected);
}

}  // namespace
