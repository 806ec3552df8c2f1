// The package's fatal check: `check` ends the process with the text of the
// operation in progress (`checkMessage`), which each operation passes along:
// "Fatal error" for the cipher set-up, "zip read error" for the signed-archive
// reader. Passed, not kept package-wide, since downloads run on several threads.
#pragma once
#include <string_view>

#include "qvpm/u/errors.h"

namespace fileman {

inline constexpr std::string_view kCipherCheckMessage = "Fatal error";
inline constexpr std::string_view kZipReadCheckMessage = "zip read error";

// With an error: writes `checkMessage` as one line to standard output and ends
// the process with exit code 1. Without one: nothing.
void check(const u::Error& error, std::string_view checkMessage);

}  // namespace fileman
