// Loading a repository file. The parser's lines go straight into packages, so a
// catalogue is never held twice (as a map of maps and as packages). The result
// is that of the two passes over the file's section map: a later section of the
// same name replaces an earlier one, a later duplicate key wins, top-level
// packages and categories first, then the sub-packages in order of their names.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <unordered_set>

#include "qvpm/pkgman/repo.h"
#include "qvpm/pkgman/repo_sections.h"
#include "qvpm/u/console.h"
#include "qvpm/u/quit.h"
#include "qvpm/uini/helpers.h"
#include "qvpm/uini/readwrite.h"

namespace pkgman {
namespace {

// A sub-package's section, its keys built at its end with what it takes from
// the parent known then. Once the file has ended, a sub-package whose parent was
// replaced by a later section (or came after it) takes again from the one that
// stayed.
struct PendingSub {
  PackagePtr part;  // its id is the section's name, "parent.sub", until it joins its parent
  PackagePtr from;  // held, so that a replaced parent is never mistaken for its successor
  OwnValues own;    // what `from` did not replace
};

class RepoBuilder final : public RepoSections {
 public:
  RepoBuilder(Repository& repo, u::Output& out) : repo_(repo), out_(out) {}

  // Ends the file: the last section, then the sub-packages under their parents.
  // False when there was a nameless section, which the caller treats as fatal.
  bool finish() override {
    endOfFile();
    if (nameless_) {
      return false;
    }
    const std::vector<std::uint32_t> order =
        LastOfEachName(subs_.size(), [&](std::size_t i) -> const std::string& { return subs_[i].part->id; });
    // The parts of one parent follow each other in this order, as names with a
    // common start do: its list grows once for them all.
    std::size_t runEnd = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i >= runEnd) {
        runEnd = endOfRun(order, i);
      }
      addSubPackage(subs_[order[i]], runEnd - i);
    }
    subs_.clear();
    return true;
  }

 private:
  struct Offsets {
    std::size_t at, keySize, valueSize;
  };

  // The current section's entries as views into text_.
  std::vector<KV::Entry>& sectionEntries() {
    entries_.clear();
    for (const Offsets& o : offsets_) {
      const std::string_view key(text_.data() + o.at, o.keySize);
      entries_.emplace_back(key, std::string_view(key.data() + o.keySize, o.valueSize));
    }
    return entries_;
  }

  void entry(std::string_view key, std::string_view value) override {
    offsets_.push_back({text_.size(), key.size(), value.size()});
    text_.append(key).append(value);
  }

  void sectionEnd(const std::string& name) override {
    std::vector<KV::Entry>& entries = sectionEntries();
    // text_ only ever holds one section: its room is kept for the next.
    const auto taken = [this] {
      offsets_.clear();
      text_.clear();
    };
    const SectionRole role = RoleOf(name);
    if (role == SectionRole::Part && !nameless_) {
      pendSubPackage(name, entries);
    }
    if (role == SectionRole::Part || role == SectionRole::Skipped) {
      taken();
      return;
    }
    KV keys = KV::FromUnsorted(entries, &arena_);
    taken();
    if (role == SectionRole::Nameless) {
      nameless_ = true;
    } else if (role == SectionRole::Category) {
      const std::string id = name.substr(kCategoryPrefix.size());
      const auto value = [&](std::string_view key) {
        const auto it = keys.find(key);
        return it == keys.end() ? std::string() : std::string(it->second);
      };
      repo_.categories.insert_or_assign(id, Category{id, value("name"), value("icon")});
    } else if (!nameless_) {
      addPackage(name, NewPackage(name, std::move(keys), nullptr));
    }
  }

  // Catalogues are written in order of ids: the end is the place to look first.
  void addPackage(const std::string& id, PackagePtr package) {
    auto& packages = repo_.packages;
    if (packages.empty() || packages.rbegin()->first < id) {
      last_ = packages.emplace_hint(packages.end(), id, std::move(package));
      return;
    }
    last_ = packages.find(id);
    if (last_ == packages.end()) {
      last_ = packages.emplace(id, std::move(package)).first;
      return;
    }
    replaced_.insert(last_->second.get());  // held by its parts' PendingSub.from, so never reused
    last_->second = std::move(package);
  }

  // A part's parent as the file stands so far. Parts mostly follow their
  // parent, or the parts of the package before theirs: those are looked at first.
  PackagePtr parentOf(std::string_view id) {
    auto& packages = repo_.packages;
    if (last_ != packages.end()) {
      if (last_->first == id) {
        return last_->second;
      }
      if (const auto next = std::next(last_); next != packages.end() && next->first == id) {
        last_ = next;
        return last_->second;
      }
    }
    const auto found = packages.find(std::string(id));
    if (found == packages.end()) {
      return nullptr;
    }
    last_ = found;
    return found->second;
  }

  // Parents mostly come before their parts: their keys are built once, now.
  void pendSubPackage(const std::string& name, std::vector<KV::Entry>& entries) {
    PendingSub& sub = subs_.emplace_back();
    sub.part = std::make_shared<Package>();
    sub.part->id = name;
    sub.own = OwnValuesOf(entries);
    sub.from = parentOf(std::string_view(name).substr(0, name.find('.')));
    if (sub.from) {
      sub.part->extra = InheritKeys(*sub.from, entries, sub.own, &arena_);
    } else {
      sub.part->extra = KV::FromUnsorted(entries, &arena_);
    }
  }

  // Past the last part in `order` from `first` on with the same parent's name.
  std::size_t endOfRun(const std::vector<std::uint32_t>& order, std::size_t first) const {
    const std::string& id = subs_[order[first]].part->id;
    const std::string_view prefix(id.data(), id.find('.') + 1);  // "parent."
    std::size_t end = first + 1;
    while (end < order.size() && subs_[order[end]].part->id.starts_with(prefix)) {
      ++end;
    }
    return end;
  }

  // `room`: the parts still to come for this parent, this one included.
  void addSubPackage(PendingSub& sub, std::size_t room) {
    Package& part = *sub.part;
    const std::size_t dot = part.id.find('.');
    PackagePtr parent =
        sub.from && !replaced_.contains(sub.from.get()) ? sub.from : finalParent(part.id.substr(0, dot));
    if (!parent || dot + 1 == part.id.size()) {
      out_.write(true, OrphanPartWarning(part.id));
      return;
    }
    if (sub.from != parent) {
      entries_.assign(part.extra.begin(), part.extra.end());
      part.extra = InheritKeys(*parent, entries_, sub.own, &arena_);
    }
    part.id.erase(0, dot + 1);
    part.parentRef = parent;
    if (parent->subs.size() == parent->subs.capacity()) {
      parent->subs.reserve(parent->subs.size() + room);
    }
    parent->subs.push_back(std::move(sub.part));
  }

  PackagePtr finalParent(const std::string& id) const {
    const auto found = repo_.packages.find(id);
    return found == repo_.packages.end() ? nullptr : found->second;
  }

  Repository& repo_;
  u::Output& out_;            // where the warnings of the load go
  uini::CompactArena arena_;  // the keys of every section
  bool nameless_ = false;
  // The keys and values of the current section; offsets_ indexes them.
  std::string text_;
  std::vector<Offsets> offsets_;
  std::vector<KV::Entry> entries_;  // views into text_ while a section is taken
  std::deque<PendingSub> subs_;     // no moves as it grows: catalogues hold tens of thousands
  std::map<std::string, PackagePtr>::iterator last_ = repo_.packages.end();  // the package met last
  std::unordered_set<const Package*> replaced_;  // packages a later section of their name replaced
};

}  // namespace

RepoParse RepoFromBytes(std::string_view bytes, const std::string& path, const u::Error& readError,
                        std::string* malformed, u::Output* out) {
  RepoParse parsed;
  parsed.repo.path = path;
  RepoBuilder builder(parsed.repo, out ? *out : u::Console());
  parsed.complete = uini::parseFileBytes(bytes, false, readError, builder, malformed);
  parsed.nameless = !builder.finish();
  return parsed;
}

RepoRead RepoReadFile(const std::string& path, u::Output& out, const std::atomic<bool>* abandoned) {
  RepoRead read;
  read.repo.path = path;
  RepoBuilder builder(read.repo, out);
  read.status = ReadRepoSections(path, builder, out, abandoned);
  return read;
}

Repository RepoReported(RepoRead read) {
  ReportUnread(read.status);
  return std::move(read.repo);
}

Repository RepoLoad(const std::string& path) { return RepoReported(RepoReadFile(path, u::Console())); }

}  // namespace pkgman
