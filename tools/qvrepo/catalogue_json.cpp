/*
 * Turns a loaded repository into one JSON document by appending text to a single string.
 * CatalogueJson writes the categories first and then the packages, with appendPackage and
 * appendParts filling in each package. Keys and values taken from the repository go through member
 * and AppendJsonString, so the code here adds only punctuation and fixed text around them. The
 * repository is read and never changed.
 */
#include "tools/qvrepo/catalogue_json.h"

#include <algorithm>
#include <map>
#include <vector>

#include "tools/qvrepo/json_text.h"

namespace qvrepo {
namespace {

bool hidden(const std::string& id) { return id.starts_with("_"); }

// One "key": "value" member, with the comma before it unless it is the first.
void member(std::string& out, bool first, std::string_view key, std::string_view value) {
  if (!first) {
    out += ',';
  }
  AppendJsonString(out, key);
  out += ':';
  AppendJsonString(out, value);
}

std::vector<pkgman::Category> orderedCategories(const pkgman::Repository& repo) {
  // A copy, because undeclared categories are added to it and its entries are moved out below.
  std::map<std::string, pkgman::Category> all = repo.categories;
  for (const auto& [id, package] : repo.packages) {
    const std::string category = package->category();
    // A hidden package adds no category of its own; otherwise the list could name one under which
    // no package appears.
    if (!hidden(id) && all.find(category) == all.end()) {
      all.emplace(category, pkgman::Category{category, category, ""});
    }
  }
  std::vector<pkgman::Category> ordered;
  ordered.reserve(all.size());
  for (auto& entry : all) {
    ordered.push_back(std::move(entry.second));
  }
  // Packages without a category come last, whatever their (empty) name.
  std::stable_sort(ordered.begin(), ordered.end(), [](const pkgman::Category& a, const pkgman::Category& b) {
    // When exactly one of the two ids is empty, a goes first only if b is the empty one. Otherwise
    // the name decides and the id breaks ties: ids "y" and "x", both named "Games", come out as x,
    // y.
    if (a.id.empty() != b.id.empty()) {
      return b.id.empty();
    }
    return a.name != b.name ? a.name < b.name : a.id < b.id;
  });
  return ordered;
}

void appendParts(std::string& out, const pkgman::Package& package) {
  out += ",\"parts\":[";
  bool first = true;
  for (const pkgman::PackagePtr& part : package.subs) {
    if (part->parent() == nullptr) {
      continue;  // the package itself heads its own list
    }
    // The comma depends on what has been written, not on the loop position: the skipped entry may
    // come first, and a comma after it would open the array with ",{".
    out += first ? "{" : ",{";
    member(out, true, "id", part->id);
    member(out, false, "name", part->name());
    member(out, false, "version", part->version());
    member(out, false, "description", part->description());
    out += '}';
    first = false;
  }
  out += ']';
}

void appendPackage(std::string& out, const pkgman::Package& package) {
  out += '{';
  member(out, true, "id", package.id);
  member(out, false, "name", package.name());
  member(out, false, "version", package.version());
  member(out, false, "size", package.GetSize());
  member(out, false, "description", package.description());
  member(out, false, "category", package.category());
  member(out, false, "install", InstallCommand(package.id));
  appendParts(out, package);
  out += '}';
}

}  // namespace

std::string InstallCommand(const std::string& id) {
  // The id net.tool gives qvpm -i net.tool, while my tool gives qvpm -i "my tool".
  if (id.find_first_of(" \t") == std::string::npos) {
    return "qvpm -i " + id;
  }
  return "qvpm -i \"" + id + "\"";
}

std::string CatalogueJson(const pkgman::Repository& repo) {
  std::string out = "{\"format\":1,\"categories\":[";
  bool first = true;
  for (const pkgman::Category& category : orderedCategories(repo)) {
    out += first ? "\n{" : ",\n{";
    member(out, true, "id", category.id);
    member(out, false, "name", category.name);
    out += '}';
    first = false;
  }
  out += "],\"packages\":[";
  first = true;
  for (const pkgman::PackagePtr& package : repo.GetPackagesSorted()) {
    if (hidden(package->id)) {
      continue;
    }
    out += first ? "\n" : ",\n";
    appendPackage(out, *package);
    first = false;
  }
  out += "]}\n";
  return out;
}

}  // namespace qvrepo
