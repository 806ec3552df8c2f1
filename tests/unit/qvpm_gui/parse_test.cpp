// The readers on what qvpm prints besides its listings: error lines, a cut dump, odd values.
#include <gtest/gtest.h>

#include "qvpm-gui/details_parse.h"
#include "qvpm-gui/dump_parse.h"
#include "qvpm-gui/listing_parse.h"

using namespace qvgui;

// A listing line reads "id | Name Version [size МБ] description (date)". Each line here lacks one
// piece of that shape or is an error message, and must be refused instead of giving a half-filled
// package.
TEST(ListingLine, ShapesThatAreNotListingLines) {
  const char* const notListings[] = {
      "",
      "Error: Package x not found",
      "Не удалось загрузить репозитоиий, ошибка:",
      " | Name 1 [1 МБ] d ()",  // no id
      "id | Name 1 [1 МБ] d",   // no date
      "id | Name 1 1 МБ] d ()",
      "id | Name1 [1 МБ] d ()",  // name and version not separated
  };
  for (const char* line : notListings) {
    ListedPackage p;
    EXPECT_FALSE(ParseListingLine(line, p)) << line;
  }
}

// The version is empty, so two spaces stand before the bracket. They keep "Two" part of the name
// instead of its being taken for the version.
TEST(ListingLine, EmptyVersionDescriptionAndDate) {
  ListedPackage p;
  ASSERT_TRUE(ParseListingLine("x | Name Two  [0.0 МБ]  ()", p));
  EXPECT_EQ(p.name, "Name Two");
  EXPECT_EQ(p.version, "");
  EXPECT_EQ(p.description, "");
  EXPECT_EQ(p.buildDate, "");
}

// A line that is no listing line goes to otherLines and doesn't stop the reading. Were the "\r"
// kept, it would stand after the closing parenthesis of the date.
TEST(Listing, OtherLinesAreKeptAndCarriageReturnsDropped) {
  const Listing l = ParseListing("a | A 1 [1.0 МБ] d (x)\r\nWarning: x\n");
  ASSERT_EQ(l.packages.size(), 1u);
  EXPECT_EQ(l.packages[0].buildDate, "x");
  ASSERT_EQ(l.otherLines.size(), 1u);
  EXPECT_EQ(l.otherLines[0], "Warning: x");
}

// Text before START is skipped. A dump without STOP is reported as cut even though the sections it
// holds are readable, while an empty catalogue between both marks is a valid result.
TEST(Dump, StartAndStopAreRequired) {
  Dump d;
  EXPECT_EQ(ParseDump("Обновление репозитория...\n[ОК]\n", d), DumpResult::noStart);
  EXPECT_EQ(ParseDump("[ОК]\n\nSTART\n[_categories]\na=A\n[p]\nname=P\n", d), DumpResult::noStop);
  ASSERT_EQ(ParseDump("[ОК]\n\nSTART\n[_categories]\n\nSTOP\n", d), DumpResult::ok);
  EXPECT_TRUE(d.categories.empty() && d.packages.empty());
}

// The key ends at the first equals sign, so "x=a=b" gives "a=b". The two characters backslash and
// n become a real newline, and a line without an equals sign is passed over.
TEST(Dump, ValuesKeepEqualSignsAndNewlines) {
  Dump d;
  ASSERT_EQ(ParseDump("\nSTART\n[_categories]\nc=Cat=1\n[p]\nx=a=b\\nc\nno line\n\nSTOP\n", d), DumpResult::ok);
  ASSERT_EQ(d.categories.size(), 1u);
  EXPECT_EQ(d.categories[0].name, "Cat=1");
  ASSERT_EQ(d.packages.size(), 1u);
  EXPECT_EQ(d.packages[0].Get("x"), "a=b\nc");
}

// With an empty known summary, the summary runs to the last closing parenthesis of its line, here
// "(2020)", and the rest, "MIT", is the licence.
TEST(Details, WithoutAKnownSummaryTheLicenceFollowsTheLastParenthesis) {
  const std::string text =
      "\n\tEd 1 [1.0 МБ] d (2020) MIT\n\n long\n\n\tТехническая информация\n"
      "Источник пакета: s\nАссоциации F4: \nАссоциации Enter: txt\n";
  Details d;
  ASSERT_TRUE(ParseDetails(text, "", d));
  EXPECT_EQ(d.summary, "Ed 1 [1.0 МБ] d (2020)");
  EXPECT_EQ(d.licence, "MIT");
  EXPECT_EQ(d.longDescription, "long");
  EXPECT_EQ(d.assocEnter, "txt");
  // The five characters removed are " txt" and the newline, so the text ends right after
  // "Ассоциации Enter:".
  EXPECT_FALSE(ParseDetails(text.substr(0, text.size() - 5), "", d));  // cut in the last line
  EXPECT_FALSE(ParseDetails("Error: Package x not found\n", "", d));
}
