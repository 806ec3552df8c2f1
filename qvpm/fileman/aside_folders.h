// Which of a part's old folders can be set aside whole before an update: one
// rename each instead of one per file, after which the staged folder of the
// same name goes in whole as well. A folder counts only when everything in it,
// at any depth, is an entry the part listed (itself included): a file of the
// user's, an excluded file, a link or a folder of qvpm's own keeps it in place,
// and its files go one by one.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "qvpm/u/disk.h"

namespace fileman {

// The form paths are compared in: "/" for every separator of the platform,
// none doubled or at the end, and on Windows without case.
std::string PathIdentity(std::string_view path);

// Calls `visit` with the identity of each folder above `identity`, nearest
// first, while it returns true.
template <typename Visit>
void VisitParents(std::string identity, Visit visit) {
  for (std::size_t cut = identity.rfind('/'); cut != std::string::npos && cut > 0; cut = identity.rfind('/')) {
    identity.resize(cut);
    if (!visit(identity)) {
      return;
    }
  }
}

// The highest folders below `folder` (never `folder` itself) whose every entry
// is among `listed`, in the order met. Folders that carry the package
// manager's mark are never entered.
std::vector<u::NativePath> WholeListedFolders(const u::NativePath& folder, const std::vector<u::NativePath>& listed);

}  // namespace fileman
