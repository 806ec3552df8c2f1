// Repository files ("main.repo", "local.repo"): categories and top-level
// packages, read as INI maps and written section by section.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qvpm/pkgman/package.h"
#include "qvpm/u/utils.h"
#include "qvpm/uini/sink.h"

namespace pkgman {

struct Repository {
  std::map<std::string, Category> categories;
  std::map<std::string, PackagePtr> packages;  // top-level only
  std::string path;

  // Replaces `path` atomically; an error whenever the data did not reach the disk.
  u::Error Write() const;
  // Categories, then every package with its sub-packages (" = " between key and value).
  u::Error WriteStream(uini::SW& writer) const;
  // The front end's form between "START" and "STOP".
  void Dump(uini::SW& writer) const;
  std::vector<PackagePtr> GetPackagesSorted() const;
  // "sources" then "prev_sources" of "_meta", each address once.
  u::StringList GetSources() const;
  // Sets "_meta" "sources" (creating "_meta"); with rotate the old value moves to "prev_sources".
  void AddNewSources(const u::StringList& list, bool rotate);
  // "force_update_version" of "varnix".
  std::pair<std::int64_t, bool> GeFUVersion() const;
};

// Loads a repository file. When it cannot be read (or was not read whole):
// "Не удалось загрузить репозитоиий, ошибка:\n   <error>" on standard output,
// exit status 1.
Repository RepoLoad(const std::string& path);

// The same from a parsed map (the loader's two passes); the keys move into the packages.
Repository RepoFromSKV(uini::SKV skv, const std::string& path);

// One dump line: key=value with every newline written as "\n".
void writeKV(uini::SW& writer, const std::string& key, const std::string& value);

}  // namespace pkgman
