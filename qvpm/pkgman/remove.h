// Removal of installed packages and of single parts (on an update), and the
// closing of a package's running programs before its files change.
#pragma once
#include <string>

#include "qvpm/fileman/staging.h"
#include "qvpm/pkgman/services.h"

namespace pkgman {

// The action "-r": every id looked up in the local repository file (loaded
// afresh) before anything is removed; a missing one is fatal.
void RemoveBatch(Services& sv, const u::StringList& ids);

// Removes one installed top-level package: its parts, last first, then its
// record. False when a part could not be deleted (the record stays).
bool removePkg(Services& sv, Package& p);

// Unregisters one part and deletes its files (all of them on a removal, only
// the unpacked entries outside "_new_exclude_update" on an update).
u::Error removeSubPkg(Services& sv, Package& s, bool full);

// Deletes the part's files; error "не удалось удалить файлы пакета <id> (<dir>)"
// or "не удалось удалить файл <path>".
u::Error RemoveFiles(const Package& s, const std::string& root, bool full);

// An update's first step on the old part's files (those RemoveFiles would
// delete): each is moved aside, after all were found able to go, so that the
// new files can come in and a failure can put the old ones back. Error
// "не удалось удалить файлы пакета <id> (<dir>)", with nothing moved.
u::Error SetAsideFiles(const Package& old, const std::string& root, fileman::SetAside& aside);

// After an update: the old part's folders that are empty now are removed.
void RemoveEmptiedFolders(const Package& old, const std::string& root);

// Closes the programs that must not run while the package changes; a closed
// program is queued to start again at the end of the run.
void killProcesses(Services& sv, const Package& p);

}  // namespace pkgman
