// The package's fatal check: `check` ends the process with the text of the
// operation in progress (`checkMessage`), set by the cipher set-up and by the
// signed-archive reader.
#pragma once
#include <string>

#include "qvpm/u/errors.h"

namespace fileman {

// The text `check` prints; package-wide, changed only by the package's operations.
std::string& checkMessage();

// With an error: writes checkMessage() as one line to standard output and ends
// the process with exit code 1. Without one: nothing.
void check(const u::Error& error);

}  // namespace fileman
