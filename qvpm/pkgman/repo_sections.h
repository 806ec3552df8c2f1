// The rules both readers of a repository file share: the full load (RepoLoad)
// and the listings' scan, which keeps only what a listing shows.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qvpm/u/console.h"
#include "qvpm/u/errors.h"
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

// How a repository file was read: it was read whole when none is set.
struct RepoReadStatus {
  u::Error error;         // not opened, or not read whole
  std::string malformed;  // a malformed multi-line value's message: the read stopped there
  bool nameless = false;  // a nameless section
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

}  // namespace pkgman

#include "qvpm/pkgman/repo_sections_inl.h"
