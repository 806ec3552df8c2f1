// Unpacking in two steps, so that nothing installed is touched before a whole
// archive is on disk: every entry is extracted (its CRC checked) into a staging
// folder inside the destination itself (so on its own volume, also when the
// destination is a mount point or a junction, and never beside a host's
// folder), then the files are renamed into place. A kill at any moment leaves
// whole files only: a staged file is complete and synced before its rename,
// and a rename either happened or did not.
//
// The package manager removes only folders that carry its mark: a file of its
// own inside them, never a name alone.
#pragma once
#include <string>
#include <vector>

#include "qvpm/fileman/zipdir.h"
#include "qvpm/u/disk.h"

namespace fileman {

struct StagedArchive {
  std::string folder;   // where the entries were extracted
  u::StringList names;  // the archive's entry names, as stored
};

// Makes a new folder `name` in `parent` that carries the mark.
[[nodiscard]] u::Error MakeMarkedFolder(const u::NativePath& parent, const std::string& name, u::NativePath& made);

// True when the folder carries the mark.
bool IsMarkedFolder(const u::NativePath& folder);

// Removes the marked staging and set-aside folders that runs left in
// `destination` (not below it); others are never touched.
void ClearStaging(const std::string& destination);

// Extracts the archive into a fresh marked folder inside `destination` (named
// by `key`), the destination made first when missing. On an error the folder
// is removed and the error of the extraction returned.
[[nodiscard]] u::Error StageArchive(const std::string& archive, const std::string& destination, const std::string& key,
                                    StagedArchive& staged);

// Moves the staged files below `destination`, folders created as needed.
// Without `overwrite` an existing file keeps its content (the staged one is
// dropped) but is listed. On an error the files and whole folders moved in so
// far are moved back into the staged folder (and go with it), so the
// destination holds what it held before. The staged folder is
// removed afterwards in every case. Returns the entry names (not yet with their
// parent folders).
UnzipResult CommitStaged(const StagedArchive& staged, const std::string& destination, bool overwrite);

// Removes a staged folder that will not be committed.
void DiscardStaged(const StagedArchive& staged);

// The old files of a part, moved into a marked folder beside them before the
// new ones come, so that a failure can put them back.
class SetAside {
 public:
  SetAside() = default;
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;
  // Puts back what is still set aside.
  ~SetAside();

  // Checks that every file can go (a read-only attribute is cleared), then
  // moves each into a marked folder inside `folder`. Paths that do not exist
  // are passed over; folders among them stay. On an error the files moved so
  // far are put back.
  [[nodiscard]] u::Error move(const u::NativePath& folder, const std::vector<u::NativePath>& files);
  // Moves every file back where it was.
  [[nodiscard]] u::Error restore();
  // The update is done: the set-aside files are deleted.
  void drop();

 private:
  u::NativePath holder_;
  std::vector<std::pair<u::NativePath, u::NativePath>> moved_;  // where from, where to
};

}  // namespace fileman
