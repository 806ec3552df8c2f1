/*
 * Joins the two listings by package id into one sorted table of rows and answers lookups by id.
 * Build first merges and guesses each state, then lets the dump correct the states and add
 * categories, and then sorts. The id index and the category counts come last, since the index
 * holds positions in the sorted rows. Indexes and row pointers handed out are good until the next
 * Build.
 */
#include "qvpm-gui/model.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "common/text/case.h"

namespace qvgui {
namespace {

PackageRow fromListing(const ListedPackage& p) {
  PackageRow row;
  row.id = p.id;
  row.name = p.name;
  row.size = p.size;
  row.description = p.description;
  row.buildDate = p.buildDate;
  return row;
}

void fillHaystack(PackageRow& row) {
  // The line breaks keep the fields apart: with id "ab" and name "cd", a search for "bc" finds
  // nothing.
  row.haystack = text::LowerCaseUtf8(row.id + '\n' + row.name + '\n' + row.description);
  row.sortKey = text::LowerCaseUtf8(row.name);
}

}  // namespace

PackageState GuessState(bool inCatalogue, bool installed, const std::string& version,
                        const std::string& installedVersion) {
  if (!installed) {
    return PackageState::notInstalled;
  }
  // Versions are compared for equality, not for order: installed 2.0 against 1.9 in the catalogue
  // also counts as an update.
  if (inCatalogue && version != installedVersion) {
    return PackageState::updateAvailable;
  }
  return PackageState::installed;
}

void Model::Build(const Listing& catalogue, const Listing& installed, const Dump* dump) {
  std::unordered_map<std::string, std::size_t> index;
  rows_.clear();
  rows_.reserve(catalogue.packages.size() + installed.packages.size());
  for (const ListedPackage& p : catalogue.packages) {
    // emplace refuses an id it already holds, so the first catalogue line of a repeated id wins.
    if (index.emplace(p.id, rows_.size()).second) {
      rows_.push_back(fromListing(p));
      rows_.back().version = p.version;
      rows_.back().inCatalogue = true;
    }
  }
  for (const ListedPackage& p : installed.packages) {
    const auto [it, added] = index.emplace(p.id, rows_.size());
    if (added) {
      rows_.push_back(fromListing(p));
    }
    // A package in both listings keeps the catalogue's name, size, description and build date; the
    // installed listing adds its version and the flag. The index is used here because sorting has
    // not yet moved the rows.
    rows_[it->second].installedVersion = p.version;
    rows_[it->second].installed = true;
  }
  for (PackageRow& row : rows_) {
    row.state = GuessState(row.inCatalogue, row.installed, row.version, row.installedVersion);
  }
  if (dump != nullptr) {
    applyDump(*dump);
  }
  for (PackageRow& row : rows_) {
    fillHaystack(row);
  }
  std::sort(rows_.begin(), rows_.end(), [](const PackageRow& a, const PackageRow& b) {
    // Equal names are ordered by id, which is unique among the rows, so the order does not depend
    // on how qvpm listed them.
    return a.sortKey != b.sortKey ? a.sortKey < b.sortKey : a.id < b.id;
  });
  byId_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    byId_.emplace(rows_[i].id, static_cast<int>(i));
  }
  countCategories(dump);
}

void Model::applyDump(const Dump& dump) {
  std::unordered_map<std::string_view, const DumpPackage*> byId;
  for (const DumpPackage& p : dump.packages) {
    byId.emplace(p.id, &p);
  }
  for (PackageRow& row : rows_) {
    const auto found = byId.find(row.id);
    if (found == byId.end()) {
      // A package the dump lacks keeps its guessed state and an empty category.
      continue;
    }
    row.category = found->second->Get("category");
    // The verdict applies to installed packages; without this test a package that is not installed
    // would turn into an installed one.
    if (row.state != PackageState::notInstalled) {
      row.state = found->second->Flag("__updateable") ? PackageState::updateAvailable : PackageState::installed;
    }
  }
}

void Model::countCategories(const Dump* dump) {
  categories_.clear();
  if (dump == nullptr) {
    return;
  }
  std::map<std::string, int, std::less<>> counts;
  for (const PackageRow& row : rows_) {
    ++counts[row.category];
  }
  // Follows the dump's order and keeps categories with no packages, with a count of 0. Rows whose
  // category the dump does not list are counted in none of them.
  for (const DumpCategory& c : dump->categories) {
    const auto found = counts.find(c.id);
    categories_.push_back({c.id, c.name, found == counts.end() ? 0 : found->second});
  }
}

const PackageRow* Model::Find(std::string_view id) const {
  const int index = IndexOf(id);
  return index < 0 ? nullptr : &rows_[static_cast<std::size_t>(index)];
}

int Model::IndexOf(std::string_view id) const {
  const auto found = byId_.find(std::string(id));
  return found == byId_.end() ? -1 : found->second;
}

int Model::InstalledCount() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                        [](const PackageRow& r) { return r.state != PackageState::notInstalled; }));
}

int Model::UpdatableCount() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                        [](const PackageRow& r) { return r.state == PackageState::updateAvailable; }));
}

}  // namespace qvgui
