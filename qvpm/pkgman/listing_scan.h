// The catalogue as the listings show it, read without building its packages:
// for each top-level package the values of a few keys and the sum of its
// parts' sizes. A listing of tens of thousands of packages costs about what
// reading the file does, and holds a fraction of it.
//
// Sections are taken by RepoLoad's rules: a later section of a name replaces an
// earlier one, a later key wins, a part counts for the parent that stays, and
// parts without one are warned of in order of their names. The failures that
// end RepoLoad end the scan with the same words.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qvpm/pkgman/repo_sections.h"
#include "qvpm/uini/compact_map.h"

namespace pkgman {

class CatalogueScan {
 public:
  // `keys`: the keys kept of each package (views that outlive the scan);
  // `only`: when not empty, the values of that package alone are kept.
  static CatalogueScan Read(const std::string& path, std::vector<std::string_view> keys, std::string_view only = {});
  // The same scan of a file's bytes, ending nothing: `status` says what Read
  // would end the process for, the warnings go to `out`.
  static CatalogueScan FromBytes(std::string_view bytes, std::vector<std::string_view> keys, std::string_view only,
                                 u::Output& out, RepoReadStatus& status);

  // The top-level packages, in order of their ids.
  std::size_t count() const { return order_.size(); }
  std::string_view id(std::size_t n) const { return records_[order_[n]].texts.field(0); }
  // The value of keys[key] ("" when absent or not kept).
  std::string_view value(std::size_t n, std::size_t key) const;
  // The package's size with its parts', as Package::GetSize prints it.
  std::string size(std::size_t n) const;
  // The position of a top-level package, or count() when there is none.
  std::size_t find(std::string_view id) const;

 private:
  friend class CatalogueScanner;
  // A section's kept texts one after the other, each as its length (4 bytes)
  // and its bytes: the section's name first, then its fields.
  struct Packed {
    const char* at = nullptr;
    std::string_view field(std::size_t n) const;
  };
  struct Record {
    Packed texts;  // the id, then the values of keys_, then its own size
    float size = 0;
  };

  std::vector<std::string_view> keys_;
  uini::CompactArena arena_;  // every kept text
  std::vector<Record> records_;
  std::vector<std::uint32_t> order_;  // the records that stay, in order of ids
};

}  // namespace pkgman
