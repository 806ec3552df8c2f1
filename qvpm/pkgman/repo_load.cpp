// Loading a repository file. The parser's lines go straight into packages, so a
// catalogue is never held twice (as a map of maps and as packages). The result
// is that of the two passes over the file's section map: a later section of the
// same name replaces an earlier one, a later duplicate key wins, top-level
// packages and categories first, then the sub-packages in order of their names.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "qvpm/pkgman/repo.h"
#include "qvpm/u/console.h"
#include "qvpm/u/quit.h"
#include "qvpm/uini/helpers.h"
#include "qvpm/uini/readwrite.h"

namespace pkgman {
namespace {

constexpr std::string_view kCategoryPrefix = "_cat:";

// A sub-package's section, kept as read until its parent is known: its keys
// are built once, with what it takes from the parent.
struct PendingSub {
  std::string name;                  // "parent.sub"
  std::size_t first = 0, count = 0;  // its entries among the kept offsets
};

class RepoBuilder final : public uini::SectionEvents {
 public:
  RepoBuilder(Repository& repo, u::Output& out) : repo_(repo), out_(out) {}

  // Ends the file: the last section, then the sub-packages under their parents.
  // False when there was a nameless section, which the caller treats as fatal.
  bool finish() {
    endOfFile();
    if (nameless_) {
      return false;
    }
    // Sorted by index: moving the sections themselves costs more than comparing.
    std::vector<std::uint32_t> order(subs_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      order[i] = static_cast<std::uint32_t>(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return subs_[a].name < subs_[b].name; });
    for (std::size_t i = 0; i < order.size(); ++i) {
      const PendingSub& sub = subs_[order[i]];
      if (i + 1 < order.size() && subs_[order[i + 1]].name == sub.name) {
        continue;  // replaced by a later section of the same name
      }
      addSubPackage(sub);
    }
    subs_.clear();
    return true;
  }

 private:
  struct Offsets {
    std::size_t at, keySize, valueSize;
  };

  // The entries of offsets_[first, first + count) as views into text_.
  std::vector<KV::Entry>& entriesOf(std::size_t first, std::size_t count) {
    entries_.clear();
    for (std::size_t i = first; i < first + count; ++i) {
      const Offsets& o = offsets_[i];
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
    const std::size_t count = offsets_.size() - sectionOffsets_;
    if (name.find('.') != std::string::npos) {
      subs_.push_back(PendingSub{name, sectionOffsets_, count});  // its lines stay in text_
      sectionOffsets_ = offsets_.size();
      sectionText_ = text_.size();
      return;
    }
    KV keys = KV::FromUnsorted(entriesOf(sectionOffsets_, count), &arena_);
    offsets_.resize(sectionOffsets_);
    text_.resize(sectionText_);
    if (name == "DEFAULT") {
      return;
    }
    if (name.empty()) {
      nameless_ = true;
    } else if (name.starts_with(kCategoryPrefix)) {
      const std::string id = name.substr(kCategoryPrefix.size());
      const auto value = [&](std::string_view key) {
        const auto it = keys.find(key);
        return it == keys.end() ? std::string() : std::string(it->second);
      };
      repo_.categories.insert_or_assign(id, Category{id, value("name"), value("icon")});
    } else if (!nameless_) {
      // Catalogues are written in order of ids: the end is the place to look first.
      repo_.packages.insert_or_assign(repo_.packages.end(), name, NewPackage(name, std::move(keys), nullptr));
    }
  }

  void addSubPackage(const PendingSub& sub) {
    const std::size_t dot = sub.name.find('.');
    const std::string parentId = sub.name.substr(0, dot);
    const std::string subId = sub.name.substr(dot + 1);
    const auto parent = repo_.packages.find(parentId);
    if (parent == repo_.packages.end() || subId.empty()) {
      out_.write(true, "Передупреждение: не найден пакет для подпакета:  " + parentId + " " + subId + "\n");
      return;
    }
    parent->second->subs.push_back(NewSubPackage(subId, entriesOf(sub.first, sub.count), parent->second, arena_));
  }

  Repository& repo_;
  u::Output& out_;            // where the warnings of the load go
  uini::CompactArena arena_;  // the keys of every section
  bool nameless_ = false;
  // The keys and values of the current section, after those of the pending
  // sub-packages' sections; offsets_ indexes them alike.
  std::string text_;
  std::vector<Offsets> offsets_;
  std::size_t sectionOffsets_ = 0, sectionText_ = 0;  // where the current section begins
  std::vector<KV::Entry> entries_;                    // views into text_ while a section is taken
  std::vector<PendingSub> subs_;
};

}  // namespace

RepoParse RepoFromBytes(std::string_view bytes, const std::string& path, const u::Error& readError,
                        std::string* malformed) {
  RepoParse parsed;
  parsed.repo.path = path;
  RepoBuilder builder(parsed.repo, u::Console());
  parsed.complete = uini::parseFileBytes(bytes, false, readError, builder, malformed);
  parsed.nameless = !builder.finish();
  return parsed;
}

RepoRead RepoReadFile(const std::string& path, u::Output& out, const std::atomic<bool>* abandoned) {
  RepoRead read;
  read.repo.path = path;
  RepoBuilder builder(read.repo, out);
  // The message of a malformed value is kept, never acted on here: this may
  // run on a thread of its own, and only the taker may end the process.
  if (!uini::parseFileStreaming(path, builder, read.error, out, abandoned, &read.malformed) && !read.error &&
      read.malformed.empty()) {
    read.error = u::Error(path + ": read incomplete");
  }
  read.nameless = !read.error && read.malformed.empty() && !builder.finish();
  return read;
}

Repository RepoReported(RepoRead read) {
  if (!read.malformed.empty()) {
    uini::fatal(read.malformed);
  }
  if (read.error) {
    u::WriteOut("Не удалось загрузить репозитоиий, ошибка:\n   " + read.error.text() + "\n");
    u::Quit(1);
  }
  if (read.nameless) {
    u::Fatal("Безымянный пакет");
  }
  return std::move(read.repo);
}

Repository RepoLoad(const std::string& path) { return RepoReported(RepoReadFile(path, u::Console())); }

}  // namespace pkgman
