// Which lines of the list must be drawn again when the rows it shows change: a line
// whose row is the same package as before keeps its pixels.
#pragma once
#include <vector>

namespace qvgui {

struct LineRun {
  int begin = 0;  // the first line that changed
  int end = 0;    // one past the last
  bool operator==(const LineRun&) const = default;
};

// The runs of lines in [first, end) that show another row, or a row where there was
// none, or none where there was one; `before` and `after` hold the rows line by line.
std::vector<LineRun> ChangedLines(const std::vector<int>& before, const std::vector<int>& after, int first, int end);

}  // namespace qvgui
