// The parts an install has changed so far, kept undoable until the package's
// record is written: a later part that cannot be unpacked, or a record that
// cannot be saved (a full disk), puts every part back as it was, so the tree
// holds the old version whole, as recorded, or the new one.
#pragma once
#include <memory>
#include <vector>

#include "qvpm/fileman/staging.h"
#include "qvpm/pkgman/package.h"

namespace pkgman {

class PartChanges {
 public:
  explicit PartChanges(const std::string& root) : root_(root) {}
  PartChanges(const PartChanges&) = delete;
  PartChanges& operator=(const PartChanges&) = delete;

  // A part whose new files are in: `placed` are the native paths moved in;
  // `old` (null for a new part) had its files set aside in `aside`.
  void add(const Package* old, std::unique_ptr<fileman::SetAside> aside, const u::StringList& placed);
  // Every change undone, last first: the new files deleted, the old ones put
  // back. Errors are written to the error stream; the rest goes on.
  void undo();
  // The install is recorded: set-aside files deleted, emptied folders removed.
  void keep();

 private:
  struct Change {
    const Package* old;
    std::unique_ptr<fileman::SetAside> aside;
    u::StringList placed;
  };
  std::string root_;
  std::vector<Change> changes_;
};

}  // namespace pkgman
