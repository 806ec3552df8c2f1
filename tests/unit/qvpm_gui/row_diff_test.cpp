/*
 * Checks that ChangedLines compares two row lists line by line within a visible range and returns
 * the runs of lines to draw again.
 */
#include <gtest/gtest.h>

#include "qvpm-gui/row_diff.h"

using namespace qvgui;

TEST(RowDiff, OnlyTheLinesInViewThatShowAnotherRowAreDrawnAgain) {
  const struct {
    const char* what;
    std::vector<int> before;
    std::vector<int> after;
    int first;
    int end;
    std::vector<LineRun> expected;
  } cases[] = {
      {"the same rows", {1, 2, 3, 4}, {1, 2, 3, 4}, 0, 4, {}},
      {"one row gone from the middle", {1, 2, 3, 4}, {1, 3, 4}, 0, 4, {{1, 4}}},
      {"the tail gone", {1, 2, 3, 4}, {1, 2}, 0, 10, {{2, 4}}},
      {"rows added at the end", {1, 2}, {1, 2, 5, 6}, 0, 10, {{2, 4}}},
      {"two runs", {1, 2, 3, 4, 5}, {1, 9, 3, 8, 5}, 0, 5, {{1, 2}, {3, 4}}},
      {"only the lines in view", {1, 2, 3, 4, 5, 6}, {7, 7, 3, 7, 7, 7}, 2, 5, {{3, 5}}},
      {"a view past both ends", {1}, {2}, 3, 8, {}},
      {"from nothing", {}, {1, 2}, 0, 5, {{0, 2}}},
      {"to nothing", {1, 2}, {}, 0, 5, {{0, 2}}},
      {"a first line below zero", {1, 2}, {3, 2}, -2, 2, {{0, 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChangedLines(c.before, c.after, c.first, c.end), c.expected) << c.what;
  }
}
