// Repository files ("main.repo", "local.repo"): categories and top-level
// packages, read as INI maps and written section by section.
#pragma once
#include <atomic>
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

// RepoLoad in two steps, for a load done on another thread: the read reports
// nothing (the lines the parse writes go to `out`), the report is RepoLoad's.
// Once `abandoned` is set the rest of the file is not parsed.
// How a repository file was read: it was read whole when none is set.
struct RepoReadStatus {
  u::Error error;         // not opened, or not read whole
  std::string malformed;  // a malformed multi-line value's message: the read stopped there
  bool nameless = false;  // a nameless section
};
struct RepoRead {
  Repository repo;
  RepoReadStatus status;
};
RepoRead RepoReadFile(const std::string& path, u::Output& out, const std::atomic<bool>* abandoned = nullptr);
// RepoLoad's report of a read: the end of the process for a malformed
// multi-line value (as the INI loader ends it), the error line and exit status
// 1, or "Безымянный пакет"; otherwise the repository.
Repository RepoReported(RepoRead read);

// The loader's parse of a repository file's bytes. `complete` is false when the
// parse stopped early (an over-long line, `readError`, or a malformed multi-line
// value when `malformed` is given); `nameless` when a nameless section was met,
// which RepoLoad ends with "Безымянный пакет" (no package is built after it).
struct RepoParse {
  Repository repo;
  bool complete = false;
  bool nameless = false;
};
// The load's warnings go to `out` (the console when not given).
RepoParse RepoFromBytes(std::string_view bytes, const std::string& path, const u::Error& readError = u::Error(),
                        std::string* malformed = nullptr, u::Output* out = nullptr);

// One dump line: key=value with every newline written as "\n".
void writeKV(uini::SW& writer, std::string_view key, std::string_view value);

}  // namespace pkgman
