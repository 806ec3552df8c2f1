#include "qvpm/fileman/aside_folders.h"

#include <unordered_set>

#include "common/text/case.h"
#include "qvpm/fileman/staging.h"

namespace fileman {
namespace {

// Natively a backslash is part of a name, never a separator.
bool isSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

class ListedWalk {
 public:
  explicit ListedWalk(const std::vector<u::NativePath>& listed) {
    for (const u::NativePath& path : listed) {
      const std::string at = PathIdentity(path.str());
      listed_.insert(at);
      // A parent met before has its own parents in already.
      VisitParents(at, [this](const std::string& parent) { return holding_.insert(parent).second; });
    }
  }

  // True when everything below `dir` is listed and `dir` is too (never for the
  // starting folder); otherwise the whole folders below it join `found`.
  bool whole(const u::NativePath& dir, bool start, std::vector<u::NativePath>& found) {
    std::vector<std::string> names;
    if (u::disk::ListDir(dir, names) || (!start && IsMarkedFolder(dir))) {
      return false;
    }
    bool complete = !start && isListed(dir);
    std::vector<u::NativePath> wholeChildren;
    for (const std::string& name : names) {
      const u::NativePath path = dir / name;
      const Owned owned = ownedEntry(path, found);
      if (owned == Owned::WholeFolder) {
        wholeChildren.push_back(path);
      } else if (owned == Owned::No) {
        complete = false;
      }
    }
    if (!complete) {
      found.insert(found.end(), wholeChildren.begin(), wholeChildren.end());
    }
    return complete;
  }

 private:
  enum class Owned { No, File, WholeFolder };

  // Whether the entry at `path` belongs whole to the part: a listed file, or
  // a folder that is whole itself. A link never does.
  Owned ownedEntry(const u::NativePath& path, std::vector<u::NativePath>& found) {
    u::disk::Kind kind = u::disk::Kind::Missing;
    if (u::disk::Examine(path, kind)) {
      return Owned::No;
    }
    if (kind == u::disk::Kind::File) {
      return isListed(path) ? Owned::File : Owned::No;
    }
    if (kind != u::disk::Kind::Directory) {
      return Owned::No;
    }
    // A folder neither listed nor holding a listed entry (another package's,
    // the user's) is not entered: a root package's folder is the host's, with
    // everything else in it.
    if (!isListed(path) && !holding_.contains(PathIdentity(path.str()))) {
      return Owned::No;
    }
    return whole(path, false, found) ? Owned::WholeFolder : Owned::No;
  }

  bool isListed(const u::NativePath& path) const { return listed_.contains(PathIdentity(path.str())); }

  std::unordered_set<std::string> listed_;
  std::unordered_set<std::string> holding_;  // the folders above listed entries
};

}  // namespace

std::string PathIdentity(std::string_view path) {
  std::string form;
  form.reserve(path.size());
  for (const char c : path) {
    if (!isSeparator(c)) {
      form += c;
    } else if (form.empty() || form.back() != '/') {
      form += '/';
    }
  }
  if (form.size() > 1 && form.back() == '/') {
    form.pop_back();
  }
#ifdef _WIN32
  return text::LowerCaseUtf8(form);  // Windows' names ignore case
#else
  return form;
#endif
}

std::vector<u::NativePath> WholeListedFolders(const u::NativePath& folder, const std::vector<u::NativePath>& listed) {
  std::vector<u::NativePath> found;
  ListedWalk(listed).whole(folder, true, found);
  return found;
}

}  // namespace fileman
