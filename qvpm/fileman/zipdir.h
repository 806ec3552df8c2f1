// Unpacking a zip archive below a destination folder.
#pragma once
#include <string>

#include "qvpm/u/errors.h"
#include "qvpm/u/utils.h"

namespace fileman {

struct UnzipResult {
  u::StringList names;  // entry names as stored, in archive order
  u::Error error;
  // Native paths of the files a commit of staged files moved in (not those it
  // kept), so that the change can be undone.
  u::StringList placed;
};

// Extracts every entry below `destination`. Directory entries are created with
// their parents; file entries get their parents, their permission bits and
// their modification time. Without `overwrite` an existing file keeps its
// content but is listed. An entry that is absolute or would land outside the
// destination stops the work with "zip: entry <name> leaves the destination
// folder" before anything of it is created. A damaged entry (CRC or size) fails
// the copy and its half-written file is removed. On an error the names so far
// are returned with it.
UnzipResult Unzip(const std::string& archive, const std::string& destination, bool overwrite);

// The entry's target below `destination` joined with the platform's separator,
// "." and ".." resolved; false when the name is absolute, names a drive or a
// stream (":"), or leaves the destination.
bool EntryTarget(const std::string& destination, const std::string& name, std::string& target);

}  // namespace fileman
