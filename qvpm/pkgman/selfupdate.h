// The package manager replaces its own executable in three processes: the old
// program unpacks the new one into "_qvpm" beside it and starts it; that copy
// replaces the old file and starts it; the replaced program removes "_qvpm" and
// records the new version.
#pragma once
#include <string>

#include "qvpm/pkgman/state.h"
#include "qvpm/u/utils.h"
#include "qvpm/vxutils/external.h"

namespace pkgman {

inline constexpr char kSideDirName[] = "_qvpm";

// Stage 1: unpacks "_qvpm" of the catalogue into the side folder and starts its
// qvpm.exe with "selfupdate" and `ownExe` (the running program's full path).
void FirstStageSU(State& state, const std::string& ownExe, vxutils::ProcessRunner& runner);
// Stage 2, run from the side folder: copies `ownExe` to `argv[2]` + ".new" and
// renames that over `argv[2]` (up to 20 tries a quarter second apart), then
// starts it with "selfupdate clean". Without a target nothing is touched.
void SecondStageSU(const u::StringList& argv, const std::string& ownExe, vxutils::ProcessRunner& runner);
// Stage 3: removes the side folder and records "_qvpm" as installed.
void ThridStageSU(State& state);

// True when the running program sits in the side folder (stage 2).
bool RunsFromSideDir(const std::string& ownExe);

}  // namespace pkgman
