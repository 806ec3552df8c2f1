// The list's selection kept by package rather than by line: the packages on the
// selected and the focused lines before the rows change, and the lines that show
// them after (another filter, another group, a rebuilt model).
#pragma once
#include <set>
#include <string>
#include <vector>

#include "qvpm-gui/model.h"

namespace qvgui {

// Lines of the list; -1 stands for none.
struct ChosenLines {
  std::vector<int> selected;  // ascending
  int focused = -1;
  bool operator==(const ChosenLines&) const = default;
};

// The same, by package id.
struct ChosenPackages {
  std::vector<std::string> selected;
  std::string focused;  // empty: no line had the focus
  bool Empty() const { return selected.empty() && focused.empty(); }
};

// The packages on `lines` of a list showing `shown` (indexes into model.Rows());
// lines past the rows are left out.
ChosenPackages PackagesOnLines(const Model& model, const std::vector<int>& shown, const ChosenLines& lines);

// The line of `shown` that shows package `id`, or -1. `shown` is in the model's order,
// as the filter gives it.
int LineOfPackage(const Model& model, const std::vector<int>& shown, const std::string& id);

// The lines that show `chosen` in the rows `shown`. When none of the selected packages
// is left in view, the first line is selected and focused: with the list searched by
// typing, the highlighted line is then the best match of the text, the one a user who
// typed a name to find a package means, and what Ins and Del act on is always what the
// list highlights. With no rows, or with nothing selected before, nothing is selected.
// The focus stays on its package, or else goes to the first selected line.
ChosenLines LinesOfPackages(const Model& model, const std::vector<int>& shown, const ChosenPackages& chosen);

// Marks are kept by id, so they follow their packages by themselves, in view or out of
// it (marks made under several filters are installed together). A rebuilt model that
// no longer has a package drops its mark: Ins would ask qvpm for a package it lacks.
void DropUnknownMarks(std::set<std::string>& marked, const Model& model);

}  // namespace qvgui
