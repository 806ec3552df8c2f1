// What killed runs leave behind: staging and set-aside folders inside package
// folders. Before a run stages into a folder it notes the folder in a journal
// in the tree's user folder; the next run (holding the tree's lock, so no
// other run of the tree is alive) clears the marked folders the journal names.
// Only folders that carry qvpm's mark are removed, and only these journal
// lines are read: other files in the user folder are never touched.
#pragma once
#include "qvpm/pkgman/state.h"

namespace pkgman {

// The journal: "<user>\qvpm.staging", one native folder path a line.
std::string StagingJournalPath(const State& state);

// Adds the folders to the journal (written atomically, before anything is
// staged there). Error: the write's.
[[nodiscard]] u::Error NoteStagingFolders(const State& state, const u::StringList& folders);

// Removes the marked leftovers in every folder the journal names, then the
// journal itself. Failures are left for a later run.
void ClearLeftoverStaging(const State& state);

}  // namespace pkgman
