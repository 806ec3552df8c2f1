#include "qvpm/fileman/staging.h"

#include <unordered_set>

#include "qvpm/fileman/aside_folders.h"
#include "qvpm/fileman/whole_folders.h"

namespace fileman {
namespace {

constexpr char kMarkName[] = ".qvpm-mark";
constexpr char kMarkText[] = "qvpm: a folder of its own, removed when no run uses it\n";
constexpr char kStagingPrefix[] = ".qvpm-staging-";
constexpr char kAsidePrefix[] = ".qvpm-aside-";
constexpr int kAsideNames = 100;  // names tried for a new staging or set-aside folder

bool exists(const u::NativePath& path) {
  u::disk::Kind kind = u::disk::Kind::Missing;
  return u::disk::Examine(path, kind) || kind != u::disk::Kind::Missing;
}

// Removes a folder only when it carries the mark; errors are left for the next run.
void removeMarked(const u::NativePath& folder) {
  if (IsMarkedFolder(folder)) {
    (void)u::disk::RemoveTree(folder);
  }
}

// One staged file into place; nothing to do when it is missing (an entry
// stored twice was staged once) or, without `overwrite`, when the target
// exists. `moved` tells whether the rename happened.
u::Error moveIntoPlace(const u::NativePath& from, const u::NativePath& to, bool overwrite, bool& moved) {
  moved = false;
  if (!exists(from)) {
    return {};
  }
  if (u::Error e = u::disk::MakeDirs(to.parent())) {
    return e;
  }
  if (!overwrite && exists(to)) {
    return {};
  }
  // The rename replaces a link at the target itself, never what it points to.
  if (u::Error e = u::disk::Rename(from, to)) {
    return e;
  }
  moved = true;
  return {};
}

// Moves the files placed so far back into the staging folder, last first.
void undoPlaced(const std::vector<std::pair<u::NativePath, u::NativePath>>& placed) {
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    (void)u::disk::Rename(it->second, it->first);  // a file that stays is removed with the folder's leftovers
  }
}

}  // namespace

u::Error MakeMarkedFolder(const u::NativePath& parent, const std::string& name, u::NativePath& made) {
  const u::NativePath folder = parent / name;
  if (u::Error e = u::disk::MakeDir(folder)) {
    return e;
  }
  u::disk::FileOut mark;
  u::Error e = mark.create(folder / kMarkName);
  if (!e) {
    e = mark.write(kMarkText, sizeof kMarkText - 1);
  }
  if (!e) {
    e = mark.finish(std::nullopt, std::nullopt, false);
  }
  if (e) {
    (void)u::disk::RemoveTree(folder);  // made just now, by this run
    return e;
  }
  made = folder;
  return {};
}

bool IsMarkedFolder(const u::NativePath& folder) {
  u::disk::Kind kind = u::disk::Kind::Missing;
  return !u::disk::Examine(folder / kMarkName, kind) && kind == u::disk::Kind::File;
}

void ClearStaging(const std::string& destination) {
  std::vector<std::string> names;
  if (u::disk::ListDir(u::NativePath(destination), names)) {
    return;  // no folder, nothing left in it
  }
  for (const std::string& name : names) {
    if (name.starts_with(kStagingPrefix) || name.starts_with(kAsidePrefix)) {
      removeMarked(u::NativePath(destination) / name);
    }
  }
}

u::Error StageArchive(const std::string& archive, const std::string& destination, const std::string& key,
                      StagedArchive& staged) {
  const u::NativePath into(destination);
  if (u::Error e = u::disk::MakeDirs(into)) {
    return e;
  }
  // A run killed between making a folder and marking it leaves one that is
  // not ours to remove: the next free name is taken instead.
  u::NativePath folder;
  u::Error made;
  for (int n = 0; n < kAsideNames && folder.empty(); ++n) {
    const std::string name = kStagingPrefix + key + (n ? "-" + std::to_string(n) : "");
    removeMarked(into / name);
    made = MakeMarkedFolder(into, name, folder);
  }
  if (folder.empty()) {
    return made;
  }
  staged.folder = folder.str();
  UnzipResult result = Unzip(archive, staged.folder, true);
  staged.names = std::move(result.names);
  if (!result.error && !u::disk::SyncsEachFile()) {
    result.error = u::disk::SyncVolumeOf(folder);  // every staged byte on disk before the first rename
  }
  if (result.error) {
    DiscardStaged(staged);
  }
  return result.error;
}

UnzipResult CommitStaged(const StagedArchive& staged, const std::string& destination, bool overwrite) {
  UnzipResult result;
  WholeFolders::Moves moves;  // files and whole folders, to be put back on an error
  WholeFolders whole(staged.folder, destination);
  u::StringList placed;
  for (const std::string& name : staged.names) {
    std::string from;
    std::string to;
    // Both were accepted when the archive was staged.
    if (!EntryTarget(staged.folder, name, from) || !EntryTarget(destination, name, to)) {
      result.error = u::Error("zip: entry " + name + " leaves the destination folder");
      break;
    }
    result.names.push_back(name);
    const bool folder = name.ends_with('/') || name.ends_with('\\');
    if (whole.covers(from, moves)) {
      if (!folder && whole.firstTime(to)) {
        placed.push_back(u::NativePath(to).str());
      }
      continue;
    }
    if (folder) {
      if ((result.error = u::disk::MakeDirs(u::NativePath(to)))) {
        break;
      }
      continue;
    }
    bool moved = false;
    if ((result.error = moveIntoPlace(u::NativePath(from), u::NativePath(to), overwrite, moved))) {
      break;
    }
    if (moved) {
      moves.emplace_back(u::NativePath(from), u::NativePath(to));
      placed.push_back(u::NativePath(to).str());
    }
  }
  if (result.error) {
    undoPlaced(moves);
  } else {
    result.placed = std::move(placed);
  }
  DiscardStaged(staged);
  return result;
}

void DiscardStaged(const StagedArchive& staged) {
  if (!staged.folder.empty()) {
    removeMarked(u::NativePath(staged.folder));
  }
}

SetAside::~SetAside() { (void)restore(); }

namespace {

// A file set aside one by one goes into a numbered subfolder of the holder, so
// many at most: under wine a look-up of a new name reads its whole folder, and
// one flat folder made setting aside thousands of files quadratic.
constexpr std::size_t kFilesPerFolder = 128;

// True when `file` lies in one of the folders (identities) moved whole.
bool inWholeFolder(const u::NativePath& file, const std::unordered_set<std::string>& folders) {
  bool found = false;
  VisitParents(PathIdentity(file.str()), [&](const std::string& parent) {
    found = folders.contains(parent);
    return !found;
  });
  return found;
}

}  // namespace

u::Error SetAside::move(const u::NativePath& folder, const std::vector<u::NativePath>& files) {
  std::vector<u::NativePath> going;
  for (const u::NativePath& file : files) {
    u::disk::Kind kind = u::disk::Kind::Missing;
    if (u::Error e = u::disk::Examine(file, kind)) {
      return e;
    }
    if (kind == u::disk::Kind::Missing || kind == u::disk::Kind::Directory) {
      continue;
    }
    if (u::Error e = u::disk::PrepareToRemove(file)) {
      return e;  // checked for every file before the first one moves
    }
    going.push_back(file);
  }
  if (going.empty()) {
    return {};
  }
  // Looked for before the holder exists, which is no entry of the part.
  const std::vector<u::NativePath> wholeFolders = WholeListedFolders(folder, files);
  u::Error made;
  for (int n = 0; n < kAsideNames && (holder_.empty()); ++n) {
    made = MakeMarkedFolder(folder, kAsidePrefix + std::to_string(n), holder_);
  }
  if (holder_.empty()) {
    return made;
  }
  std::unordered_set<std::string> movedWhole;
  for (const u::NativePath& whole : wholeFolders) {
    const u::NativePath to = holder_ / ("w" + std::to_string(movedWhole.size()));
    if (!u::disk::Rename(whole, to)) {  // refused (a file held open): its files go one by one
      moved_.emplace_back(whole, to);
      movedWhole.insert(PathIdentity(whole.str()));
    }
  }
  std::size_t single = 0;
  for (const u::NativePath& file : going) {
    if (inWholeFolder(file, movedWhole)) {
      continue;
    }
    const u::NativePath group = holder_ / ("f" + std::to_string(single / kFilesPerFolder));
    u::Error e = single % kFilesPerFolder == 0 ? u::disk::MakeDir(group) : u::Error();
    if (!e) {
      const u::NativePath to = group / std::to_string(single % kFilesPerFolder);
      e = u::disk::Rename(file, to);
      if (!e) {
        moved_.emplace_back(file, to);
        ++single;
      }
    }
    if (e) {
      (void)restore();
      return e;
    }
  }
  return {};
}

u::Error SetAside::restore() {
  u::Error first;
  for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
    u::Error e = u::disk::Rename(it->second, it->first);
    if (e && !first) {
      first = e;
    }
  }
  moved_.clear();
  if (!first) {
    drop();  // only the mark is left in it
  }
  return first;
}

void SetAside::drop() {
  moved_.clear();
  if (!holder_.empty()) {
    removeMarked(holder_);
    holder_ = u::NativePath();
  }
}

}  // namespace fileman
