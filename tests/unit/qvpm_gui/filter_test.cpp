/*
 * Checks which rows of a package model remain for a view and a typed query, and how package states
 * and category counts come out of the listings and the dump. Small models are built by hand, so no
 * qvpm is run. The whole walk of FilterRows is checked first against written-out results; it then
 * serves as the reference for RowFilter, which keeps state between queries and must give the same
 * rows.
 */
#include <gtest/gtest.h>

#include "qvpm-gui/filter.h"

using namespace qvgui;

namespace {

// ed is installed at 1.2 with 1.3 on offer, wget is installed and current, and pdfv is not
// installed. Ordered by name the rows are ed, pdfv, wget, which is not the order they are listed
// in here.
Model sample() {
  Listing catalogue;
  catalogue.packages = {{"ed", "Ed Pro", "1.3", "1", "Текстовый РЕДАКТОР", ""},
                        {"wget", "Wget", "2", "1", "Загрузчик файлов", ""},
                        {"pdfv", "PDF Viewer", "1", "1", "Просмотр PDF", ""}};
  Listing installed;
  installed.packages = {{"ed", "Ed Pro", "1.2", "1", "", ""}, {"wget", "Wget", "2", "1", "", ""}};
  Dump dump;
  dump.categories = {{"net", "Сеть"}, {"edit", "Правка"}};
  dump.packages = {{"ed", {{"category", "edit"}, {"__updateable", "true"}}},
                   {"wget", {{"category", "net"}}},
                   {"pdfv", {{"category", "edit"}}}};
  Model model;
  model.Build(catalogue, installed, &dump);
  return model;
}

// Turns the row indices from FilterRows into ids, so that expectations don't depend on positions
// in the model.
std::vector<std::string> ids(const Model& model, const View& view, std::string_view query) {
  std::vector<std::string> found;
  for (int i : FilterRows(model, view, query)) {
    found.push_back(model.Rows()[static_cast<std::size_t>(i)].id);
  }
  return found;
}

}  // namespace

// The words of a query may match in different fields of one package, in any order: "WGET файлов"
// takes one from the name and one from the description. "pdf загрузчик" finds nothing, as no
// single package has both. A newline separates words like a space, so "d\ne" asks for "d" and "e"
// and drops wget, which has no "d".
TEST(Filter, EveryWordMatchesIdNameOrDescriptionWithoutCase) {
  const Model model = sample();
  const struct {
    const char* query;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {"ed", "pdfv", "wget"}},  // ordered by name
      {"  ", {"ed", "pdfv", "wget"}}, {"редактор", {"ed"}},     {"ED", {"ed"}},
      {"pdf просмотр", {"pdfv"}},     {"pdf загрузчик", {}},    {"WGET файлов", {"wget"}},
      {"e", {"ed", "pdfv", "wget"}},  {"d\ne", {"ed", "pdfv"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(model, {}, c.query), c.expected) << c.query;
  }
}

TEST(Filter, GroupsAndCategories) {
  const Model model = sample();
  EXPECT_EQ(ids(model, {Group::installed, ""}, ""), (std::vector<std::string>{"ed", "wget"}));
  EXPECT_EQ(ids(model, {Group::updates, ""}, ""), (std::vector<std::string>{"ed"}));
  // View and query both apply: the category holds ed and pdfv, and "view" leaves the PDF Viewer.
  EXPECT_EQ(ids(model, {Group::category, "edit"}, "view"), (std::vector<std::string>{"pdfv"}));
  ASSERT_EQ(model.Categories().size(), 2u);
  // Categories keep the order of the dump, where "net" comes first; by name "Правка" would stand
  // before "Сеть".
  EXPECT_EQ(model.Categories()[1].name, "Правка");
  EXPECT_EQ(model.Categories()[1].count, 2);
}

// GuessState takes whether the package is in the catalogue, whether it is installed, and then the
// two versions in the same order. A package that is installed but not in the catalogue has no
// version to compare with and counts as installed.
TEST(PackageStateTest, FromTheListingsAloneAndFromTheDump) {
  EXPECT_EQ(GuessState(true, false, "1", ""), PackageState::notInstalled);
  EXPECT_EQ(GuessState(true, true, "1", "1"), PackageState::installed);
  EXPECT_EQ(GuessState(true, true, "2", "1"), PackageState::updateAvailable);
  EXPECT_EQ(GuessState(false, true, "", "1"), PackageState::installed);  // gone from the catalogue
  const Model model = sample();
  EXPECT_EQ(model.Find("ed")->state, PackageState::updateAvailable);
  EXPECT_EQ(model.Find("wget")->state, PackageState::installed);
  EXPECT_EQ(model.Find("pdfv")->state, PackageState::notInstalled);
  EXPECT_EQ(model.Find("ed")->installedVersion, "1.2");
}

// When each old word lies inside some new word, a row that matches the new query also matched the
// old one, so searching the old result is enough. "b a" to "ab" narrows because "ab" contains
// both; "ab" to "a b" doesn't, since a row may have the letters apart. No old words means nothing
// to violate.
TEST(Filter, AQueryNarrowsWhenEveryWordBeforeLiesInsideAWordAfter) {
  const struct {
    const char* before;
    const char* after;
    bool narrows;
  } cases[] = {
      {"", "t", true},
      {"t", "to", true},
      {"to", "tool", true},
      {"tool", "tool 1", true},
      {"tool 1", "tool 12", true},
      {"ol", "tool", true},
      {"b a", "ab", true},
      {"ED", "edit", true},
      {"tool", "too", false},
      {"tool 1", "tool", false},
      {"tool 12", "tool 1", false},
      {"a b", "b", false},
      {"x", "", false},
      {"ab", "a b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Narrows(FilterWords(c.before), FilterWords(c.after)), c.narrows) << c.before << " -> " << c.after;
  }
}

namespace {

// Forty packages whose names, ids and descriptions share pieces in different ways.
Model forty() {
  // Multiples of 3 are tools, of 4 editors, of 5 installed, so the groups overlap unevenly.
  // Package 6, for example, is "Tool 6" with the description "Загрузчик 42" and is not installed.
  Listing catalogue;
  Listing installed;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    catalogue.packages.push_back({"p" + n, (i % 3 == 0 ? "Tool " : "Viewer ") + n, "1." + n, "1",
                                  (i % 4 == 0 ? "Редактор текста " : "Загрузчик ") + std::to_string(i * 7), ""});
    if (i % 5 == 0) {
      installed.packages.push_back({"p" + n, "", "1.0", "1", "", ""});
    }
  }
  Model model;
  // Without a dump the states come from the two listings alone.
  model.Build(catalogue, installed, nullptr);
  return model;
}

}  // namespace

// "ред 42" matches no row: 42 appears only for package 6, whose description lacks "ред". Going
// back to "ред" must therefore find rows again, which fails if the filter searches its empty
// remembered result.
TEST(Filter, TheRememberingFilterGivesWhatTheWholeWalkGives) {
  const Model model = forty();
  const View installedOnly{Group::installed, ""};
  // Each line is typed after the one before it into the same filter, so narrowing,
  // widening, other words and other views all follow one another.
  const struct {
    View view;
    const char* query;
  } steps[] = {
      {{}, ""},
      {{}, "t"},
      {{}, "to"},
      {{}, "too"},
      {{}, "tool"},
      {{}, "tool "},
      {{}, "tool 1"},
      {{}, "tool 12"},
      {{}, "tool 1"},
      {{}, "tool"},
      {{}, "1 tool"},
      {{}, "1 tool 2"},
      {{}, "РЕД"},
      {{}, "ред 4"},
      {{}, "ред 42"},
      {installedOnly, "ред 42"},
      {installedOnly, "ред"},
      {installedOnly, "p"},
      {installedOnly, "p1"},
      {{}, "p1"},
      {{}, "p15"},
      {{}, "viewer 3"},
      {{}, "viewer 35"},
      {{}, "viewer 35 x"},
      {{}, ""},
  };
  // One filter lives through the whole loop; a new one per step would have nothing remembered to
  // get wrong.
  RowFilter filter;
  for (const auto& step : steps) {
    const std::vector<int> whole = FilterRows(model, step.view, step.query);
    EXPECT_EQ(filter.Apply(model, step.view, step.query), whole) << step.query;
  }
  // A rebuilt model with other rows: forgotten, the filter walks it whole again.
  Model fewer;
  Listing one;
  one.packages = {{"tool9", "Tool 9", "1", "1", "x", ""}};
  fewer.Build(one, {}, nullptr);
  // Leaves rows of the forty-package model remembered. "tool 9" narrows "tool", so without
  // Forget() the next call could start from indices that belong to the other model.
  filter.Apply(model, {}, "tool");
  filter.Forget();
  EXPECT_EQ(filter.Apply(fewer, {}, "tool 9"), FilterRows(fewer, {}, "tool 9"));
}
