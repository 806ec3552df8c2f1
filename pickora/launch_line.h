// The command line a program is started with to open a file.
#pragma once
#include <string>

namespace pickora {

// "\"program\" \"file\"": both quoted, one blank between. The file is quoted by the
// usual argument rules, so that a quote or trailing backslashes in it cannot end the
// quoted text early and hand the program other arguments; for every ordinary path
// this is exactly the file in double quotes.
std::u16string LaunchCommandLine(const std::u16string& program, const std::u16string& file);

}  // namespace pickora
