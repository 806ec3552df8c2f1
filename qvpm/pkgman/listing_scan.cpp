#include "qvpm/pkgman/listing_scan.h"

#include <algorithm>

#include "qvpm/pkgman/package.h"
#include "qvpm/pkgman/repo_sections.h"

namespace pkgman {

// Keeps of each section only what the scan needs: a package's kept keys and
// size, a part's name and size. The section's role is known from its header,
// so nothing else is ever copied.
class CatalogueScanner final : public RepoSections {
 public:
  CatalogueScanner(CatalogueScan& scan, std::string_view only, u::Output& out) : scan_(scan), only_(only), out_(out) {
    sizeSlot_ = scan_.keys_.size();
    current_.resize(sizeSlot_ + 1);
  }

  bool finish() override {
    endOfFile();
    if (nameless_) {
      return false;
    }
    scan_.order_ =
        LastOfEachName(scan_.records_.size(), [&](std::size_t i) { return scan_.text(scan_.records_[i].id); });
    for (const std::uint32_t r : scan_.order_) {
      CatalogueScan::Record& record = scan_.records_[r];
      // The package's own size first, as its list of parts starts with itself.
      record.size = 0;
      record.size += ParseSize(scan_.text(scan_.values_[record.values + sizeSlot_]));
    }
    joinParts();
    return true;
  }

 private:
  struct Part {
    CatalogueScan::Span name, size;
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
    current_[slot] = keep(value);  // a later key wins
  }

  void sectionEnd(const std::string& name) override {
    if (!roleKnown_) {
      learnRole();  // a section without keys
    }
    if (role_ == SectionRole::Nameless) {
      nameless_ = true;
    } else if (role_ == SectionRole::Package && !nameless_) {
      CatalogueScan::Record record;
      record.id = keep(name);
      record.values = static_cast<std::uint32_t>(scan_.values_.size());
      scan_.values_.insert(scan_.values_.end(), current_.begin(), current_.end());
      scan_.records_.push_back(record);
    } else if (role_ == SectionRole::Part && !nameless_) {
      parts_.push_back(Part{keep(name), current_[sizeSlot_]});
    }
    std::fill(current_.begin(), current_.end(), CatalogueScan::Span());
    roleKnown_ = false;
  }

  void learnRole() {
    role_ = RoleOf(sectionName());
    keeps_ = !nameless_ && (role_ == SectionRole::Package || role_ == SectionRole::Part);
    keepsKeys_ = role_ == SectionRole::Package && (only_.empty() || sectionName() == only_);
    roleKnown_ = true;
  }

  CatalogueScan::Span keep(std::string_view text) {
    const CatalogueScan::Span span{static_cast<std::uint32_t>(scan_.text_.size()),
                                   static_cast<std::uint32_t>(text.size())};
    scan_.text_.append(text);
    return span;
  }

  // In order of their names, each part's size goes to the parent that stayed.
  // Parts follow their parent in that order: the parent found last is looked
  // at first.
  void joinParts() {
    const std::vector<std::uint32_t> order =
        LastOfEachName(parts_.size(), [&](std::size_t i) { return scan_.text(parts_[i].name); });
    std::size_t parent = scan_.count();
    for (const std::uint32_t p : order) {
      const std::string_view name = scan_.text(parts_[p].name);
      const std::size_t dot = name.find('.');
      const std::string_view parentId = name.substr(0, dot);
      if (parent >= scan_.count() || scan_.id(parent) != parentId) {
        parent = parent + 1 < scan_.count() && scan_.id(parent + 1) == parentId ? parent + 1 : scan_.find(parentId);
      }
      if (parent >= scan_.count() || dot + 1 == name.size()) {
        out_.write(true, OrphanPartWarning(name));
        continue;
      }
      scan_.records_[scan_.order_[parent]].size += ParseSize(scan_.text(parts_[p].size));
    }
  }

  CatalogueScan& scan_;
  std::string_view only_;
  u::Output& out_;
  std::size_t sizeSlot_ = 0;
  std::vector<CatalogueScan::Span> current_;  // the current section's kept values
  std::vector<Part> parts_;
  SectionRole role_ = SectionRole::Skipped;
  bool roleKnown_ = false;
  bool keeps_ = false;
  bool keepsKeys_ = false;
  bool nameless_ = false;
};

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
  return text(values_[records_[order_[n]].values + key]);
}

std::string CatalogueScan::size(std::size_t n) const { return FormatSize(records_[order_[n]].size); }

std::size_t CatalogueScan::find(std::string_view id) const {
  const auto at = std::lower_bound(order_.begin(), order_.end(), id, [&](std::uint32_t r, std::string_view wanted) {
    return text(records_[r].id) < wanted;
  });
  return at != order_.end() && text(records_[*at].id) == id ? static_cast<std::size_t>(at - order_.begin()) : count();
}

}  // namespace pkgman
