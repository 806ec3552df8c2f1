/*
 * Writes a repository as INI text and answers questions about its records. Write opens the file
 * and hands it to WriteStream, which formats categories and packages through the two helpers and
 * stops at the first error. Download sources are kept in the package map too, as newline-separated
 * lists in the "_meta" record.
 */
#include "qvpm/pkgman/repo.h"

#include <algorithm>

namespace pkgman {
namespace {

constexpr std::string_view kCategoryPrefix = "_cat:";

// "[_cat:id]", "name = ...", "icon = ..." in this order.
u::Error writeCategory(uini::SW& writer, const Category& category) {
  std::string lines;
  const bool written = uini::FormatHeaderLine(lines, std::string(kCategoryPrefix) + category.id) &&
                       uini::FormatKeyLine(lines, "name", " = ", category.name) &&
                       uini::FormatKeyLine(lines, "icon", " = ", category.icon);
  if (!written) {
    return u::Error("repository: category cannot be written as read: " + category.id);
  }
  return writer.WriteString(lines);
}

// Keys beginning with "__" are in-memory markers of the catalogue comparison:
// whichever package carries them, they never reach a repository file.
u::Error writeSection(uini::SW& writer, const std::string& name, const KV& keys) {
  bool marked = false;
  for (const auto& [key, value] : keys) {
    marked = marked || key.starts_with("__");
  }
  if (!marked) {
    return uini::WriteIniSection(writer, name, keys);
  }
  // The markers are stripped from a copy, as the package in memory still needs them. With "__x"
  // and "_new_exclude_update" only the first is dropped; a single underscore is an ordinary key.
  KV kept = keys;
  kept.eraseIf([](const auto& kv) { return kv.first.starts_with("__"); });
  return uini::WriteIniSection(writer, name, kept);
}

}  // namespace

u::Error Repository::WriteStream(uini::SW& writer) const {
  for (const auto& [id, category] : categories) {
    if (u::Error e = writeCategory(writer, category)) {
      return e;
    }
  }
  for (const auto& [id, package] : packages) {
    if (u::Error e = writeSection(writer, id, package->extra)) {
      return e;
    }
    if (u::Error e = writer.WriteString("\n")) {
      return e;
    }
    for (const PackagePtr& sub : package->subs) {
      if (!sub->parent()) {
        continue;  // the package itself
      }
      // The section is named "package.sub"; the loader knows a sub-package by the dot and splits
      // at the first one.
      if (u::Error e = writeSection(writer, id + "." + sub->id, sub->extra)) {
        return e;
      }
    }
  }
  return {};
}

u::Error Repository::Write() const {
  auto file = uini::OpenStringWriter(path, false);
  if (u::Error e = WriteStream(*file)) {
    return e;
  }
  // Close can still fail, so its error is the result of the whole write.
  return file->Close();
}

// Byte order puts "Zed" before "abc"; special records such as "_meta" are included.
std::vector<PackagePtr> Repository::GetPackagesSorted() const {
  std::vector<PackagePtr> sorted;
  sorted.reserve(packages.size());
  for (const auto& entry : packages) {
    sorted.push_back(entry.second);  // the map keeps ids in byte order
  }
  return sorted;
}

u::StringList Repository::GetSources() const {
  const auto meta = packages.find("_meta");
  if (meta == packages.end() || meta->second->extra.empty()) {
    return {};
  }
  return u::ConcatUnique(u::Split(meta->second->Value("sources"), "\n"),
                         u::Split(meta->second->Value("prev_sources"), "\n"));
}

// With "sources" = "A", adding B and C with rotate gives "prev_sources" = "A" and "sources" =
// "B\nC", and GetSources then returns B, C, A. An empty list changes nothing, so known sources are
// not lost.
void Repository::AddNewSources(const u::StringList& list, bool rotate) {
  if (list.empty()) {
    return;
  }
  // The lookup inserts a null pointer when "_meta" is absent; it must be filled at once, since
  // other methods dereference every entry.
  PackagePtr& meta = packages["_meta"];
  if (!meta) {
    meta = NewPackage("_meta", KV{}, nullptr);
  }
  if (rotate) {
    meta->extra.insert_or_assign("prev_sources", meta->Value("sources"));
  }
  std::string joined;
  for (size_t i = 0; i < list.size(); ++i) {
    joined += (i ? "\n" : "") + list[i];
  }
  meta->extra.insert_or_assign("sources", joined);
}

// Gives {0, false} when there is no "varnix" record.
std::pair<std::int64_t, bool> Repository::GeFUVersion() const {
  const auto host = packages.find("varnix");
  if (host == packages.end()) {
    return {0, false};
  }
  return host->second->GetInt("force_update_version");
}

}  // namespace pkgman
