// Starting a program natively (POSIX only): posix_spawn with the program's path
// in native form and the environment of this process.
#pragma once
#include <sys/types.h>

#include <string>

#include "qvpm/u/errors.h"
#include "qvpm/u/utils.h"

namespace vxutils {

// With `quiet`, the three standard streams are the null device; otherwise they are ours.
// With `detached`, the program runs in a session of its own, as a program started
// on Windows does: it outlives this process's terminal.
u::Error SpawnProcess(const std::string& program, const u::StringList& args, bool quiet, pid_t& pid,
                      bool detached = false);

}  // namespace vxutils
