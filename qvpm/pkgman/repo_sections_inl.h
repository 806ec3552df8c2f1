// LastOfEachName's body: the callers' name accessors are inlined into the sort.
#pragma once
#include <algorithm>

namespace pkgman {

template <typename NameOf>
std::vector<std::uint32_t> LastOfEachName(std::size_t count, const NameOf& nameOf) {
  std::vector<std::uint32_t> order(count);
  // Catalogues are written in order of names without repeats: most never need
  // the sort nor the weeding, and one comparison per name tells.
  bool sorted = true;
  bool repeats = false;
  for (std::size_t i = 0; i < count; ++i) {
    order[i] = static_cast<std::uint32_t>(i);
    if (i > 0) {
      const int step = nameOf(i - 1).compare(nameOf(i));
      sorted = sorted && step <= 0;
      repeats = repeats || step == 0;
    }
  }
  if (!sorted) {
    // By index: moving the sections themselves costs more than comparing.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return nameOf(a) < nameOf(b); });
    repeats = true;  // not known for the sorted order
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
