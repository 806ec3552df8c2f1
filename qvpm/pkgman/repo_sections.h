// The rules both readers of a repository file share: the full load (RepoLoad)
// and the listings' scan, which keeps only what a listing shows.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qvpm/pkgman/repo.h"
#include "qvpm/u/console.h"
#include "qvpm/uini/readwrite.h"

namespace pkgman {

// What a section of a repository file is, by its name.
enum class SectionRole {
  Skipped,   // "DEFAULT"
  Nameless,  // the load ends with "Безымянный пакет"
  Category,  // "_cat:<id>"
  Package,   // a top-level package
  Part,      // "<parent>.<part>": a sub-package
};
SectionRole RoleOf(std::string_view name);

inline constexpr std::string_view kCategoryPrefix = "_cat:";

// Sections in order of their names, a later section of a name replacing an
// earlier one: only the last of equal names is in the result. `nameOf(i)` is
// the i-th section's name in file order. This is the order of the top-level
// packages, and the order in which parts join their parents once the file has
// ended.
template <typename NameOf>
std::vector<std::uint32_t> LastOfEachName(std::size_t count, const NameOf& nameOf);

// The warning for a part whose parent is not in the file (or whose own name is
// empty): "Передупреждение: не найден пакет для подпакета:  <parent> <part>\n".
std::string OrphanPartWarning(std::string_view sectionName);

// A receiver of a repository file's sections that ends the file itself.
class RepoSections : public uini::SectionEvents {
 public:
  // The last section, then what waits for the end; false when there was a
  // nameless section (nothing is built after one).
  virtual bool finish() = 0;
};

// Reads a repository file into `sections` and, when it was read whole, ends it.
// Nothing is reported but the read-failure line of the parser, which goes to
// `out`. Once `abandoned` is set the rest of the file is not parsed.
RepoReadStatus ReadRepoSections(const std::string& path, RepoSections& sections, u::Output& out,
                                const std::atomic<bool>* abandoned = nullptr);

// The end of the process for a repository file not read whole, as RepoLoad
// reports it: a malformed multi-line value (as the INI loader ends it), an
// error (the error line and exit status 1), a nameless section. Returns when
// none is set.
void ReportUnread(const RepoReadStatus& status);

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
