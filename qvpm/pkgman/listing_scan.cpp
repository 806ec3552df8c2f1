#include "qvpm/pkgman/listing_scan.h"

#include <algorithm>
#include <cstring>

#include "qvpm/pkgman/package.h"

namespace pkgman {

// Keeps of each section only what the scan needs: a package's kept keys and
// size, a part's name and size. The section's role is known from its header,
// so nothing else is ever copied. Each section's texts go into the arena in
// one piece at its end: nothing kept is moved again as the scan grows.
class CatalogueScanner final : public RepoSections {
 public:
  CatalogueScanner(CatalogueScan& scan, std::string_view only, u::Output& out)
      : scan_(scan), only_(only), out_(out), sizeSlot_(scan.keys_.size()), current_(sizeSlot_ + 1) {}

  bool finish() override {
    endOfFile();
    if (nameless_) {
      return false;
    }
    scan_.order_ =
        LastOfEachName(scan_.records_.size(), [&](std::size_t i) { return scan_.records_[i].texts.field(0); });
    for (const std::uint32_t r : scan_.order_) {
      CatalogueScan::Record& record = scan_.records_[r];
      // The package's own size first, as its list of parts starts with itself.
      record.size = 0;
      record.size += ParseSize(record.texts.field(1 + sizeSlot_));
    }
    joinParts();
    return true;
  }

 private:
  struct Slot {
    std::uint32_t at = 0;
    std::uint32_t length = 0;
  };

  void entry(std::string_view key, std::string_view value) override {
    if (!roleKnown_) {
      learnRole();
    }
    if (!keeps_) {
      return;
    }
    std::size_t slot = sizeSlot_;
    if (key != "size") {
      if (!keepsKeys_) {
        return;
      }
      const auto& keys = scan_.keys_;
      slot = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
      if (slot == keys.size()) {
        return;
      }
    }
    // A later key wins; the earlier value stays unused in the section's text.
    current_[slot] = Slot{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(value.size())};
    text_.append(value);
  }

  void sectionEnd(const std::string& name) override {
    if (!roleKnown_) {
      learnRole();  // a section without keys
    }
    if (role_ == SectionRole::Nameless) {
      nameless_ = true;
    } else if (role_ == SectionRole::Package && !nameless_) {
      scan_.records_.push_back(CatalogueScan::Record{pack(name, current_.size()), 0});
    } else if (role_ == SectionRole::Part && !nameless_) {
      current_[0] = current_[sizeSlot_];
      parts_.push_back(pack(name, 1));
    }
    std::fill(current_.begin(), current_.end(), Slot());
    text_.clear();
    roleKnown_ = false;
  }

  void learnRole() {
    role_ = RoleOf(sectionName());
    keeps_ = !nameless_ && (role_ == SectionRole::Package || role_ == SectionRole::Part);
    keepsKeys_ = role_ == SectionRole::Package && (only_.empty() || sectionName() == only_);
    roleKnown_ = true;
  }

  // The name and the first `slots` slots of the section, into the arena.
  CatalogueScan::Packed pack(std::string_view name, std::size_t slots) {
    std::size_t bytes = 4 + name.size();
    for (std::size_t i = 0; i < slots; ++i) {
      bytes += 4 + current_[i].length;
    }
    char* room = scan_.arena_.allocate(bytes);
    const CatalogueScan::Packed packed{room};
    room = put(room, name);
    for (std::size_t i = 0; i < slots; ++i) {
      room = put(room, std::string_view(text_).substr(current_[i].at, current_[i].length));
    }
    return packed;
  }

  static char* put(char* room, std::string_view text) {
    const auto length = static_cast<std::uint32_t>(text.size());
    std::memcpy(room, &length, sizeof length);
    std::memcpy(room + sizeof length, text.data(), text.size());
    return room + sizeof length + text.size();
  }

  // In order of their names, each part's size goes to the parent that stayed.
  // Parts follow their parent in that order: the parent found last, and the
  // one after it, are looked at first.
  void joinParts() {
    const std::vector<std::uint32_t> order =
        LastOfEachName(parts_.size(), [&](std::size_t i) { return parts_[i].field(0); });
    std::size_t parent = scan_.count();
    for (const std::uint32_t p : order) {
      const std::string_view name = parts_[p].field(0);
      const std::size_t dot = name.find('.');
      const std::string_view parentId = name.substr(0, dot);
      if (parent >= scan_.count() || scan_.id(parent) != parentId) {
        parent = parent + 1 < scan_.count() && scan_.id(parent + 1) == parentId ? parent + 1 : scan_.find(parentId);
      }
      if (parent >= scan_.count() || dot + 1 == name.size()) {
        out_.write(true, OrphanPartWarning(name));
        continue;
      }
      scan_.records_[scan_.order_[parent]].size += ParseSize(parts_[p].field(1));
    }
  }

  CatalogueScan& scan_;
  std::string_view only_;
  u::Output& out_;
  std::size_t sizeSlot_;
  std::string text_;                          // the current section's kept values, its room kept for the next
  std::vector<Slot> current_;                 // where each kept key's value is in text_
  std::vector<CatalogueScan::Packed> parts_;  // each part's name and size
  SectionRole role_ = SectionRole::Skipped;
  bool roleKnown_ = false;
  bool keeps_ = false;
  bool keepsKeys_ = false;
  bool nameless_ = false;
};

std::string_view CatalogueScan::Packed::field(std::size_t n) const {
  const char* p = at;
  for (;; --n) {
    std::uint32_t length = 0;
    std::memcpy(&length, p, sizeof length);
    p += sizeof length;
    if (n == 0) {
      return {p, length};
    }
    p += length;
  }
}

CatalogueScan CatalogueScan::Read(const std::string& path, std::vector<std::string_view> keys, std::string_view only) {
  CatalogueScan scan;
  scan.keys_ = std::move(keys);
  CatalogueScanner scanner(scan, only, u::Console());
  ReportUnread(ReadRepoSections(path, scanner, u::Console()));
  return scan;
}

CatalogueScan CatalogueScan::FromBytes(std::string_view bytes, std::vector<std::string_view> keys,
                                       std::string_view only, u::Output& out, RepoReadStatus& status) {
  CatalogueScan scan;
  scan.keys_ = std::move(keys);
  CatalogueScanner scanner(scan, only, out);
  status = RepoReadStatus();
  status.error = uini::loadReader(bytes, scanner, &status.malformed);
  status.nameless = !status.error && !scanner.finish();
  return scan;
}

std::string_view CatalogueScan::value(std::size_t n, std::size_t key) const {
  return records_[order_[n]].texts.field(1 + key);
}

std::string CatalogueScan::size(std::size_t n) const { return FormatSize(records_[order_[n]].size); }

std::size_t CatalogueScan::find(std::string_view id) const {
  const auto at = std::lower_bound(order_.begin(), order_.end(), id, [&](std::uint32_t r, std::string_view wanted) {
    return records_[r].texts.field(0) < wanted;
  });
  return at != order_.end() && records_[*at].texts.field(0) == id ? static_cast<std::size_t>(at - order_.begin())
                                                                  : count();
}

}  // namespace pkgman
