// One run at a time per host tree. The rule of the program's path (another
// process of this very executable) misses a second copy of qvpm, or the same
// tree reached by another path; the lock on a file in the tree's user folder
// does not.
#pragma once
#include "qvpm/pkgman/state.h"

namespace qvpm {

inline constexpr char kAnotherInstanceText[] = "Ошибка: уже запущен другой экземпляр qvpm\n";

// Takes the tree's lock for the rest of the process, trying `attempts` times a
// quarter second apart. While another run holds it: the single-instance line on
// standard output and exit status 1. A lock file that cannot be opened or
// locked (a folder of that name, no rights, a missing user folder) ends the run
// too, before anything is touched: a line naming the file on standard error and
// exit status 1.
void GuardRun(const pkgman::State& state, int attempts);

// After GuardRun: deletes the temporary files that an interrupted write of an
// INI or repository file left in the folders the package manager writes, the
// staging folders of the tree's earlier runs and the archive folders of runs
// that no longer run.
void RemoveLeftovers(const pkgman::State& state);

}  // namespace qvpm
