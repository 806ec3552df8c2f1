// LastOfEachName's body: the callers' name accessors are inlined into the sort.
#pragma once
#include <algorithm>

namespace pkgman {

// Merges the sorted runs of `order` that start at `starts` (the first at 0),
// neighbours first, so that of equal names the earlier stays first: a file of
// a few runs (a catalogue with its parts after all its packages, a section put
// at the end) costs a few passes instead of a sort.
template <typename Less>
void mergeRuns(std::vector<std::uint32_t>& order, std::vector<std::size_t> starts, const Less& less) {
  while (starts.size() > 1) {
    std::vector<std::size_t> merged;
    for (std::size_t r = 0; r < starts.size(); r += 2) {
      merged.push_back(starts[r]);
      if (r + 1 < starts.size()) {
        const std::size_t end = r + 2 < starts.size() ? starts[r + 2] : order.size();
        std::inplace_merge(order.begin() + static_cast<std::ptrdiff_t>(starts[r]),
                           order.begin() + static_cast<std::ptrdiff_t>(starts[r + 1]),
                           order.begin() + static_cast<std::ptrdiff_t>(end), less);
      }
    }
    starts = std::move(merged);
  }
}

template <typename NameOf>
std::vector<std::uint32_t> LastOfEachName(std::size_t count, const NameOf& nameOf) {
  std::vector<std::uint32_t> order(count);
  // Catalogues are written in order of names without repeats: most need no
  // merge nor weeding, and one comparison per name tells.
  std::vector<std::size_t> runs = {0};
  bool repeats = false;
  for (std::size_t i = 0; i < count; ++i) {
    order[i] = static_cast<std::uint32_t>(i);
    if (i > 0) {
      const int step = nameOf(i - 1).compare(nameOf(i));
      if (step > 0) {
        runs.push_back(i);
      }
      repeats = repeats || step == 0;
    }
  }
  if (runs.size() > 1) {
    // By index: moving the sections themselves costs more than comparing.
    mergeRuns(order, std::move(runs), [&](std::uint32_t a, std::uint32_t b) { return nameOf(a) < nameOf(b); });
    repeats = true;  // not known for the merged order
  }
  if (repeats) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (i + 1 < count && nameOf(order[i + 1]) == nameOf(order[i])) {
        continue;  // replaced by a later section of the same name
      }
      order[kept++] = order[i];
    }
    order.resize(kept);
  }
  return order;
}

}  // namespace pkgman
