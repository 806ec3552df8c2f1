// Paths that come from a catalogue stay inside the host's folder. A category,
// id, "path", "exe" or "kill_path" such as "..\.." would otherwise put files
// outside it, close programs outside it, and on removal delete a folder outside
// it with everything in it.
#pragma once
#include <string>
#include <string_view>

#include "qvpm/pkgman/package.h"
#include "qvpm/u/errors.h"

namespace pkgman {

// Whether `path` is below `folder` (both in the package manager's form; they
// are compared cleaned, as text); with `orEqual` the folder itself counts too.
bool StaysBelow(std::string_view folder, std::string_view path, bool orEqual);

// Checks every part of the package: its folder (the root itself only for a
// "root" part, whose removal deletes listed files and never the folder), its
// program and its "kill_path" must lie below the root. A path element made of
// dots and blanks only (other than "." and "..", which are resolved) counts as
// leaving, since Windows would shorten it to "..". Error
// "package <id>: path leaves the host's folder: <path>".
u::Error CheckPackagePaths(const Package& p, const std::string& root);

}  // namespace pkgman
