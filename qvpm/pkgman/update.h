// The repository update: a fresh catalogue from the sources, the source list
// carried over, icons, the front end, the self-update, and what can be updated.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "qvpm/pkgman/catalogue_refresh.h"
#include "qvpm/pkgman/services.h"

namespace pkgman {

// The action "-u". `operand` is "", "all" or a single source address;
// `dumpini` prints "[ОК]" and the merged catalogue's dump instead of the list.
// `selfUpdate` runs the first stage of the self-update (the program then ends).
void RepoUpdate(Services& sv, const std::string& operand, bool dumpini, const std::function<void()>& selfUpdate);

// Fetches base + "/repo" from the sources in order, checks its signature, loads
// its "main.repo" with the repository loader and only then replaces
// `destination` with it (atomically); `loaded` receives the catalogue. A
// catalogue the loader rejects counts as a source that failed, and the old
// file stays. A later source that worked is swapped with the first. Error
// "не удалось скачать файл" when none works.
// With `refresh`, a source that says the catalogue has not changed since it
// was accepted (304) leaves `destination` as it is (`loaded` is read from it),
// and an accepted catalogue is recorded in `refresh`.
u::Error repoDownload(const std::string& destination, u::StringList& sources, Repository& loaded,
                      CatalogueRefresh* refresh = nullptr);

// Marks the catalogue's installed and updatable packages, carries the user's
// "_" keys over, adds installed packages the catalogue lacks, and returns the
// updatable ones (by id order).
std::vector<PackagePtr> Merge(Repository& main, const Repository& local);

// The catalogue package `id` when it is not installed or differs from the installed copy.
PackagePtr GetUpdateablePkg(const Repository& main, const Repository& local, const std::string& id);

// Downloads the icon database into the user folder as "main.icons".
bool UpdateIcons(Services& sv, const Package& p);

}  // namespace pkgman
