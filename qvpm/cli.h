// The package manager's command line: derived operands, usage, the run of main.
#pragma once
#include <string>
#include <string_view>

#include "qvpm/u/utils.h"
#include "qvpm_version.h"

namespace qvpm {

// QVPM_VERSION comes from qvpm/CMakeLists.txt, which gives the version resource the same text.
inline constexpr char kVersionText[] = "\t[ " QVPM_VERSION " ]";

// Argument 2, or empty when there is none or it begins with "-".
std::string FirstOperand(const u::StringList& argv);

// Arguments 2 and later, cut just before the last one that begins with "-"
// (so "-debug" or "-dest <dir>" never count as package names); empty when there
// is no argument 2 or it begins with "-".
u::StringList NameList(const u::StringList& argv);

std::string UsageText();

// Prints the usage and exits with status 1 when argv has fewer than n entries.
void test_args(const u::StringList& argv, size_t n);

// The whole program; argv[0] is the program's path. Returns the exit status
// (fatal errors end the process on their own).
int Main(const u::StringList& argv);

}  // namespace qvpm
