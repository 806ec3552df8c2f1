/*
 * Translates between lines of the list and package ids, going through the model's row indexes. Ids
 * are taken while the old model and rows are still in place and turned back into lines against the
 * new ones, because a line or row number means nothing after a rebuild.
 */
#include "qvpm-gui/selection.h"

#include <algorithm>
#include <cstddef>

namespace qvgui {
namespace {

const std::string* idOnLine(const Model& model, const std::vector<int>& shown, int line) {
  if (line < 0 || line >= static_cast<int>(shown.size())) {
    return nullptr;
  }
  const int row = shown[static_cast<std::size_t>(line)];
  if (row < 0 || row >= static_cast<int>(model.Rows().size())) {
    return nullptr;
  }
  return &model.Rows()[static_cast<std::size_t>(row)].id;
}

}  // namespace

ChosenPackages PackagesOnLines(const Model& model, const std::vector<int>& shown, const ChosenLines& lines) {
  ChosenPackages chosen;
  for (int line : lines.selected) {
    if (const std::string* id = idOnLine(model, shown, line); id != nullptr) {
      chosen.selected.push_back(*id);
    }
  }
  if (const std::string* id = idOnLine(model, shown, lines.focused); id != nullptr) {
    chosen.focused = *id;
  }
  return chosen;
}

int LineOfPackage(const Model& model, const std::vector<int>& shown, const std::string& id) {
  const int row = model.IndexOf(id);
  if (row < 0) {
    return -1;
  }
  const auto found = std::lower_bound(shown.begin(), shown.end(), row);
  return found != shown.end() && *found == row ? static_cast<int>(found - shown.begin()) : -1;
}

ChosenLines LinesOfPackages(const Model& model, const std::vector<int>& shown, const ChosenPackages& chosen) {
  ChosenLines lines;
  for (const std::string& id : chosen.selected) {
    if (const int line = LineOfPackage(model, shown, id); line >= 0) {
      lines.selected.push_back(line);
    }
  }
  std::sort(lines.selected.begin(), lines.selected.end());
  // unique drops only neighbouring repeats, hence the sort before it.
  lines.selected.erase(std::unique(lines.selected.begin(), lines.selected.end()), lines.selected.end());
  if (!chosen.focused.empty()) {
    lines.focused = LineOfPackage(model, shown, chosen.focused);
  }
  if (lines.selected.empty() && !chosen.selected.empty() && !shown.empty()) {
    lines = {{0}, 0};
  } else if (lines.focused < 0 && !lines.selected.empty()) {
    lines.focused = lines.selected.front();
  }
  return lines;
}

void DropUnknownMarks(std::set<std::string>& marked, const Model& model) {
  std::erase_if(marked, [&](const std::string& id) { return model.IndexOf(id) < 0; });
}

}  // namespace qvgui
