/*
 * Checks how a selection survives when the list it was made in is filtered or rebuilt. Line
 * numbers and row indices both change then, so PackagesOnLines first turns chosen lines into
 * packages using the old model and rows, and LinesOfPackages finds those packages among the new
 * ones. The same idea is tested for a single package and for marks kept as a set of ids.
 */
#include <gtest/gtest.h>

#include "qvpm-gui/selection.h"

using namespace qvgui;

namespace {

// Builds a model from id and name pairs. Rows are ordered by name, so the order of the pairs
// doesn't matter.
Model modelOf(const std::vector<std::pair<std::string, std::string>>& packages) {
  Listing catalogue;
  for (const auto& [id, name] : packages) {
    catalogue.packages.push_back({id, name, "1.0", "1", "", ""});
  }
  Model model;
  model.Build(catalogue, {}, nullptr);
  return model;
}

}  // namespace

// The lines chosen in one list, carried by package to the lines of the next one.
TEST(Selection, FollowsThePackagesNotTheLines) {
  // Rows by name: 0 Ed Pro, 1 PDF Viewer, 2 Wget.
  const Model three = modelOf({{"wget", "Wget"}, {"ed", "Ed Pro"}, {"pdfv", "PDF Viewer"}});
  // Rebuilt with Awk before them all: 0 Awk, 1 Ed Pro, 2 PDF Viewer, 3 Wget.
  const Model four = modelOf({{"wget", "Wget"}, {"ed", "Ed Pro"}, {"pdfv", "PDF Viewer"}, {"awk", "Awk"}});
  // The shown vectors hold a model row for each line on screen. ChosenLines is the set of selected
  // lines followed by the focused line, with -1 for no focus.
  const struct {
    const char* what;
    const Model& before;
    std::vector<int> shownBefore;
    ChosenLines linesBefore;
    const Model& after;
    std::vector<int> shownAfter;
    ChosenLines expected;
  } cases[] = {
      {"the filter cleared: Wget moves from the only line to the third",
       three,
       {2},
       {{0}, 0},
       three,
       {0, 1, 2},
       {{2}, 2}},
      {"the filter typed: Wget moves up", three, {0, 1, 2}, {{2}, 2}, three, {2}, {{0}, 0}},
      {"a rebuilt model moves every index", three, {0, 1, 2}, {{2}, 2}, four, {0, 1, 2, 3}, {{3}, 3}},
      {"the same line, the same package", three, {0, 2}, {{1}, 1}, three, {1, 2}, {{1}, 1}},
      {"several selected, some left in view", three, {0, 1, 2}, {{0, 2}, 2}, three, {1, 2}, {{1}, 1}},
      {"the focus gone, a selected line kept", three, {0, 1, 2}, {{0, 1}, 1}, three, {0, 2}, {{0}, 0}},
      {"the selection gone: the first line", three, {0, 1, 2}, {{0}, 0}, three, {1, 2}, {{0}, 0}},
      {"the selection gone, no rows: nothing", three, {0, 1, 2}, {{0}, 0}, three, {}, {{}, -1}},
      {"nothing selected stays so", three, {0, 1, 2}, {{}, -1}, three, {2}, {{}, -1}},
      {"a focus without a selection follows its package", three, {0, 1, 2}, {{}, 1}, three, {1}, {{}, 0}},
      {"a focus without a selection, gone", three, {0, 1, 2}, {{}, 1}, three, {2}, {{}, -1}},
      {"a package gone from the rebuilt model", four, {0, 1}, {{0}, 0}, three, {0, 1, 2}, {{0}, 0}},
      {"lines past the rows count for nothing", three, {0}, {{3}, 3}, three, {0, 1, 2}, {{}, -1}},
  };
  for (const auto& c : cases) {
    const ChosenPackages chosen = PackagesOnLines(c.before, c.shownBefore, c.linesBefore);
    EXPECT_EQ(LinesOfPackages(c.after, c.shownAfter, chosen), c.expected) << c.what;
  }
}

TEST(Selection, TheLineOfAPackage) {
  const Model model = modelOf({{"wget", "Wget"}, {"ed", "Ed Pro"}, {"pdfv", "PDF Viewer"}});
  const struct {
    std::string id;
    std::vector<int> shown;
    int expected;
  } cases[] = {
      {"wget", {0, 1, 2}, 2}, {"wget", {2}, 0}, {"ed", {1, 2}, -1}, {"nosuch", {0, 1, 2}, -1}, {"ed", {}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineOfPackage(model, c.shown, c.id), c.expected) << c.id;
  }
}

TEST(Selection, MarksOfPackagesTheModelLacksAreDropped) {
  const Model model = modelOf({{"wget", "Wget"}, {"ed", "Ed Pro"}});
  const struct {
    std::set<std::string> marked;
    std::set<std::string> expected;
  } cases[] = {
      {{"wget", "ed"}, {"wget", "ed"}},
      {{"wget", "gone"}, {"wget"}},
      {{"gone"}, {}},
      {{}, {}},
  };
  // Copied on purpose: DropUnknownMarks changes the set in place and the table is const.
  for (auto c : cases) {
    DropUnknownMarks(c.marked, model);
    EXPECT_EQ(c.marked, c.expected);
  }
}
