#include "qvpm-gui/row_diff.h"

#include <algorithm>
#include <cstddef>

namespace qvgui {
namespace {

// The row on a line, or -1 past the end.
int rowAt(const std::vector<int>& rows, int line) {
  return line >= 0 && line < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(line)] : -1;
}

}  // namespace

std::vector<LineRun> ChangedLines(const std::vector<int>& before, const std::vector<int>& after, int first, int end) {
  std::vector<LineRun> runs;
  // Lines past the longer list are empty in both, so they cannot have changed.
  end = std::min(end, static_cast<int>(std::max(before.size(), after.size())));
  for (int line = std::max(first, 0); line < end; ++line) {
    if (rowAt(before, line) == rowAt(after, line)) {
      continue;
    }
    if (!runs.empty() && runs.back().end == line) {
      runs.back().end = line + 1;
    } else {
      runs.push_back({line, line + 1});
    }
  }
  return runs;
}

}  // namespace qvgui
