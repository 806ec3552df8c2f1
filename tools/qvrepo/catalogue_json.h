// The catalogue as the web page shows it, in JSON (packages.json, and the data
// embedded in index.html).
#pragma once
#include <string>

#include "qvpm/pkgman/repo.h"

namespace qvrepo {

// The command a user types to install the package: "qvpm -i <id>", the id in
// double quotes when it holds a blank (one argument on any command line).
std::string InstallCommand(const std::string& id);

// {"format": 1,
//  "categories": [{"id", "name"}],
//  "packages": [{"id", "name", "version", "size", "description", "category",
//                "install", "parts": [{"id", "name", "version", "description"}]}]}
// Every category the catalogue declares, and every one a package names without
// a declaration (its id as its name), ordered by display name and then id, as
// the package manager's dump orders them, the one of packages without a
// category (id and name empty) last. Top-level packages by id, each with
// its sub-packages as parts in load order; ids beginning with "_" are hidden
// from users and left out. "size" is the megabyte text of the listings.
std::string CatalogueJson(const pkgman::Repository& repo);

}  // namespace qvrepo
