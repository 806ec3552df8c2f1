// Unpacking in two steps, so that nothing installed is touched before a whole
// archive is on disk: every entry is extracted (its CRC checked) into a staging
// folder beside the destination, then the files are renamed into place. A kill
// at any moment leaves whole files only: a staged file is complete before its
// rename, and a rename either happened or did not.
#pragma once
#include <string>

#include "qvpm/fileman/zipdir.h"

namespace fileman {

struct StagedArchive {
  std::string folder;     // where the entries were extracted
  u::StringList names;    // the archive's entry names, as stored
};

// The staging folders of `destination` live below "<destination>.qvstage".
// Removes that folder with whatever a killed run left in it.
void ClearStaging(const std::string& destination);

// Extracts the archive into a fresh folder below the staging folder of
// `destination` (named by `key`). On an error the folder is removed and the
// error of the extraction returned.
u::Error StageArchive(const std::string& archive, const std::string& destination, const std::string& key,
                      StagedArchive& staged);

// Moves the staged files below `destination`, folders created as needed; a
// destination that does not exist yet is the staged folder renamed whole.
// Without `overwrite` an existing file keeps its content (the staged one is
// dropped) but is listed. The staged folder is removed afterwards, also on an
// error. Returns the entry names (not yet with their parent folders).
UnzipResult CommitStaged(const StagedArchive& staged, const std::string& destination, bool overwrite);

// Removes a staged folder that will not be committed.
void DiscardStaged(const StagedArchive& staged);

}  // namespace fileman
