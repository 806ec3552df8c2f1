// Committing a staged archive folder by folder where it can: a top-level folder
// of the staged tree whose name is still free in the destination goes in with
// one rename, with everything below it, instead of one rename (and a look-up
// or two) per file. On a fresh install that is nearly every file. The files in
// it are as complete and synced as those moved one by one, and a rename either
// happened or did not, so a kill leaves whole files only in both ways.
#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qvpm/u/disk.h"

namespace fileman {

class WholeFolders {
 public:
  using Moves = std::vector<std::pair<u::NativePath, u::NativePath>>;  // where from, where to

  WholeFolders(std::string staged, std::string destination)
      : staged_(std::move(staged)), destination_(std::move(destination)) {}

  // True when the staged path `from` lies in a top-level folder that has gone
  // in whole, moving that folder now (recorded in `moves`) when this is the
  // first path met in it. A folder whose target exists, or whose rename fails
  // (Windows refuses to move a folder while a file in it is open, as a virus
  // scanner may hold one), is left to be moved file by file.
  bool covers(const std::string& from, Moves& moves);

  // True the first time the file system's name of `target` is met: the same
  // file can be named twice in an archive (on Windows also in another case).
  bool firstTime(const std::string& target) { return seen_.insert(identity(target)).second; }

 private:
  static std::string identity(const std::string& path);
  bool moveWhole(const std::string& top, Moves& moves);

  std::string staged_, destination_;
  std::unordered_map<std::string, bool> tops_;  // by identity: moved whole or not
  std::unordered_set<std::string> seen_;
};

}  // namespace fileman
