// The stand-alone action replace-u16: text replacement in a UTF-16 file.
#pragma once
#include "qvpm/u/utils.h"

namespace qvpm {

// args: a file name, then pairs "search >> replacement" applied in order. The
// file is rewritten as UTF-16 little-endian with a byte-order mark. Failures to
// open print "Error: <reason>" on the error stream; the action never fails the program.
void ActionReplace(const u::StringList& args);

}  // namespace qvpm
