#include "qvpm/pkgman/repo.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "qvpm/u/console.h"

namespace pkgman {
namespace {

constexpr std::string_view kCategoryPrefix = "_cat:";

void addTopLevel(Repository& repo, const std::string& name, KV& keys) {
  if (name.starts_with(kCategoryPrefix)) {
    const std::string id = name.substr(kCategoryPrefix.size());
    const auto value = [&](const char* key) {
      const auto it = keys.find(key);
      return it == keys.end() ? std::string() : it->second;
    };
    repo.categories.insert_or_assign(id, Category{id, value("name"), value("icon")});
    return;
  }
  repo.packages.insert_or_assign(name, NewPackage(name, std::move(keys), nullptr));
}

void addSubPackage(Repository& repo, const std::string& name, KV& keys) {
  const size_t dot = name.find('.');
  const std::string parentId = name.substr(0, dot);
  const std::string subId = name.substr(dot + 1);
  const auto parent = repo.packages.find(parentId);
  if (parent == repo.packages.end() || subId.empty()) {
    u::WriteErr("Передупреждение: не найден пакет для подпакета:  " + parentId + " " + subId + "\n");
    return;
  }
  parent->second->subs.push_back(NewPackage(subId, std::move(keys), parent->second));
}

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

}  // namespace

Repository RepoFromSKV(uini::SKV skv, const std::string& path) {
  Repository repo;
  repo.path = path;
  // Each section leaves the map once used, so that its memory serves the
  // packages built after it instead of adding to the peak.
  for (auto it = skv.begin(); it != skv.end();) {
    const bool topLevel = it->first != "DEFAULT" && it->first.find('.') == std::string::npos;
    if (topLevel) {
      addTopLevel(repo, it->first, it->second);
    }
    it = topLevel ? skv.erase(it) : std::next(it);
  }
  for (auto it = skv.begin(); it != skv.end(); it = skv.erase(it)) {
    if (it->first.find('.') != std::string::npos) {
      addSubPackage(repo, it->first, it->second);
    }
  }
  return repo;
}

Repository RepoLoad(const std::string& path) {
  auto [skv, error] = uini::LoadSKV(path);
  if (error) {
    u::WriteOut("Не удалось загрузить репозитоиий, ошибка:\n   " + error.text() + "\n");
    std::_Exit(1);
  }
  return RepoFromSKV(std::move(skv), path);
}

u::Error Repository::WriteStream(uini::SW& writer) const {
  for (const auto& [id, category] : categories) {
    if (u::Error e = writeCategory(writer, category)) {
      return e;
    }
  }
  for (const auto& [id, package] : packages) {
    if (u::Error e = uini::WriteIniSection(writer, id, package->extra)) {
      return e;
    }
    if (u::Error e = writer.WriteString("\n")) {
      return e;
    }
    for (const PackagePtr& sub : package->subs) {
      if (!sub->parent()) {
        continue;  // the package itself
      }
      if (u::Error e = uini::WriteIniSection(writer, id + "." + sub->id, sub->extra)) {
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
  return file->Close();
}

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

void Repository::AddNewSources(const u::StringList& list, bool rotate) {
  if (list.empty()) {
    return;
  }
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

std::pair<std::int64_t, bool> Repository::GeFUVersion() const {
  const auto host = packages.find("varnix");
  if (host == packages.end()) {
    return {0, false};
  }
  return host->second->GetInt("force_update_version");
}

}  // namespace pkgman
