#include "qvpm/fileman/staging.h"

#include <system_error>

#include "qvpm/fileman/fs.h"

namespace fileman {
namespace {

std::string stagingRoot(const std::string& destination) {
  std::string root = destination;
  while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) {
    root.pop_back();
  }
  return root + ".qvstage";
}

void removeTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(PathFromUtf8(path), ec);
}

// The staging root goes too once its last staged folder is gone.
void removeStagedFolder(const std::string& folder) {
  removeTree(folder);
  std::error_code ec;
  std::filesystem::remove(PathFromUtf8(folder).parent_path(), ec);  // only when empty
}

// One staged file into place. False with no error when there was nothing to
// move (an entry stored twice was staged once).
u::Error moveIntoPlace(const std::string& from, const std::string& to, bool overwrite) {
  std::error_code ec;
  const std::filesystem::path target = PathFromUtf8(to);
  if (!std::filesystem::exists(std::filesystem::symlink_status(PathFromUtf8(from), ec))) {
    return {};
  }
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) {
    return u::Error("mkdir " + PathToUtf8(target.parent_path()) + ": " + ec.message());
  }
  ec.clear();
  if (!overwrite && std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    return {};
  }
  // The rename replaces a link at the target itself, never what it points to.
  return MoveReplacing(from, to);
}

// A destination that does not exist yet takes the staged folder whole: one
// rename instead of one per file, and on Windows the per-file renames and
// look-ups cost more than writing the files. Complete files only, as with the
// per-file commit; false (nothing done) whenever the destination is there or
// the rename does not succeed, and the files then go one by one.
bool commitWhole(const StagedArchive& staged, const std::string& destination, UnzipResult& result) {
  std::string unused;
  for (const std::string& name : staged.names) {
    if (!EntryTarget(destination, name, unused)) {
      return false;  // the per-file commit reports it
    }
  }
  std::string folder = destination;  // without the separator a package folder ends in
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
    folder.pop_back();
  }
  std::error_code ec;
  const std::filesystem::path target = PathFromUtf8(folder);
  // Only a destination known to be absent: a look-up that failed otherwise
  // (type none) leaves the files to go one by one.
  if (std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::not_found) {
    return false;
  }
  ec.clear();
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec || MoveReplacing(staged.folder, folder)) {
    return false;
  }
  result.names = staged.names;
  return true;
}

}  // namespace

void ClearStaging(const std::string& destination) { removeTree(stagingRoot(destination)); }

u::Error StageArchive(const std::string& archive, const std::string& destination, const std::string& key,
                      StagedArchive& staged) {
  staged.folder = PathToUtf8(PathFromUtf8(stagingRoot(destination)) / PathFromUtf8(key));
  removeTree(staged.folder);
  std::error_code ec;
  std::filesystem::create_directories(PathFromUtf8(staged.folder), ec);
  if (ec) {
    return u::Error("mkdir " + staged.folder + ": " + ec.message());
  }
  UnzipResult result = Unzip(archive, staged.folder, true);
  staged.names = std::move(result.names);
  if (result.error) {
    removeStagedFolder(staged.folder);
  }
  return result.error;
}

UnzipResult CommitStaged(const StagedArchive& staged, const std::string& destination, bool overwrite) {
  UnzipResult result;
  if (commitWhole(staged, destination, result)) {
    removeStagedFolder(staged.folder);  // the staging root, now empty
    return result;
  }
  for (const std::string& name : staged.names) {
    std::string from;
    std::string to;
    // Both were accepted when the archive was staged.
    if (!EntryTarget(staged.folder, name, from) || !EntryTarget(destination, name, to)) {
      result.error = u::Error("zip: entry " + name + " leaves the destination folder");
      break;
    }
    result.names.push_back(name);
    if (name.ends_with('/') || name.ends_with('\\')) {
      std::error_code ec;
      std::filesystem::create_directories(PathFromUtf8(to), ec);
      continue;
    }
    if ((result.error = moveIntoPlace(from, to, overwrite))) {
      break;
    }
  }
  removeStagedFolder(staged.folder);
  return result;
}

void DiscardStaged(const StagedArchive& staged) {
  if (!staged.folder.empty()) {
    removeStagedFolder(staged.folder);
  }
}

}  // namespace fileman
