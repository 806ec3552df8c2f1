#include "qvpm/pkgman/part_changes.h"

#include "qvpm/pkgman/remove.h"
#include "qvpm/u/disk.h"

namespace pkgman {

void PartChanges::add(const Package* old, std::unique_ptr<fileman::SetAside> aside, const u::StringList& placed) {
  changes_.push_back(Change{old, std::move(aside), placed});
}

void PartChanges::undo() {
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
    for (const std::string& file : it->placed) {
      if (u::Error e = u::disk::RemoveFile(u::NativePath(file))) {
        u::WriteErr("Error: " + e.text() + "\n");
      }
    }
    if (it->aside) {
      if (u::Error e = it->aside->restore()) {
        u::WriteErr("Error: " + e.text() + "\n");
      }
    }
  }
  changes_.clear();
}

void PartChanges::keep() {
  for (Change& change : changes_) {
    if (change.aside) {
      change.aside->drop();
    }
    if (change.old) {
      RemoveEmptiedFolders(*change.old, root_);
    }
  }
  changes_.clear();
}

}  // namespace pkgman
