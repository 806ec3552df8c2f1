// The listings "-l", "-li", "-lis" and the package information "-pi".
#pragma once
#include <string>

#include "qvpm/pkgman/state.h"

namespace pkgman {

// all: the catalogue (loaded afresh) instead of the installed packages; short:
// ids only on one line. Ids beginning with "_" are never listed; a filter keeps
// packages whose id or description contains it (case-sensitive).
void ListPkgs(State& state, bool all, bool shortForm, const std::string& filter);

// The detailed view of a top-level catalogue package; an unknown id ends the
// process with "Package <id> not found".
void PkgInfo(State& state, const std::string& id);

}  // namespace pkgman
