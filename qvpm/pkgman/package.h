// The package record, its keys and the rules that turn it into directories,
// program paths, icons and display texts. Paths are Windows paths; `root` is
// the host's directory with a trailing backslash.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qvpm/u/errors.h"
#include "qvpm/uini/ini.h"

namespace pkgman {

using KV = uini::CompactMap;

struct Package;
// Packages are shared: one object may sit in the local and the main repository.
using PackagePtr = std::shared_ptr<Package>;

struct Package {
  std::string id;
  KV extra;  // every key of the section; this is what is written back
  // A top-level package: itself first (held without ownership), then its
  // sub-packages in load order. A sub-package: empty.
  std::vector<PackagePtr> subs;
  std::weak_ptr<Package> parentRef;

  Package* parent() const { return parentRef.lock().get(); }
  PackagePtr parentPtr() const { return parentRef.lock(); }

  // The value of a key, or "" when absent.
  std::string Value(std::string_view key) const;
  // The same without a copy; valid until `extra` changes.
  std::string_view ValueView(std::string_view key) const;
  // The usual keys; a sub-package holds its inherited values (see NewPackage).
  std::string name() const { return Value("name"); }
  std::string version() const { return Value("version"); }
  std::string category() const { return Value("category"); }
  std::string description() const { return Value("description"); }
  std::string sha1() const { return Value("sha1"); }
  std::string ptype() const { return Value("type"); }

  std::pair<std::int64_t, bool> GetInt(const std::string& key) const;
  // "true" exactly; an absent "autoupdate" counts as true, any other absent key false.
  bool GetBool(const std::string& key) const;
  bool IsPlugin() const;
  std::string GetBar() const;
  // Ends the process with "Не указан exe" when "exe" is present but empty.
  std::string GetExe() const;
  std::string GetRelPath() const;
  std::string GetAbsPath(const std::string& root) const;
  std::string GetAbsExePath(const std::string& root) const;
  std::string GetRelToAbPath(const std::string& root, const std::string& rel) const;
  std::string GetVXPathExe() const;
  std::string GetVXPath() const;
  std::string GetIcon() const;
  std::string GetIconVXPath() const;
  // A program path relative to the root, looked at below the root: a folder gives
  // the error "папка вместо файла"; a missing file only a warning line.
  std::pair<std::string, u::Error> GetRelExePath(const std::string& root, std::string exe) const;
  std::string GetTooltip() const;
  // Megabytes over the package and its sub-packages: "%.1f" below 10, else "%.0f".
  std::string GetSize() const;

  // The listing lines. The long forms are followed, once written, by DebugHash.
  std::string PrintShort() const;
  std::string PrintLong() const;
  // PrintLong's line appended to `out`: a listing writes tens of thousands.
  void AppendLong(std::string& out) const;
  std::string PrintExtraLong() const;
  // At debug level 2 or more, the diagnostic line "hash" with the sha1.
  void DebugHash() const;
};

// A size key as the sizes are written ("3.2"); anything else counts 0.
float ParseSize(std::string_view view);
// A sum of sizes as GetSize prints it: "%.1f" below 10, else "%.0f".
std::string FormatSize(float sum);

// Builds a package from a section's keys; a sub-package takes its parent's
// category always, and its type and name when its own are empty. An empty id
// ends the process with "Безымянный пакет".
PackagePtr NewPackage(const std::string& id, KV kv, const PackagePtr& parent);

// Which of a sub-package's own values stand against its parent's: the type and
// the name when not empty (the category is always the parent's).
struct OwnValues {
  bool type = false;
  bool name = false;
};
// Of a section's entries as read (any order, of equal keys the last counts).
OwnValues OwnValuesOf(const std::vector<KV::Entry>& entries);
// A sub-package's keys: `entries` with what it takes from `parent` by `own`,
// built in `arena` when given. `entries` may be those of keys built for another
// parent: what is taken replaces what was taken. Reorders `entries`.
KV InheritKeys(const Package& parent, std::vector<KV::Entry>& entries, OwnValues own, uini::CompactArena* arena);

struct Category {
  std::string id;
  std::string name;
  std::string icon;
};

inline constexpr char kVarnixPath[] = "%VARNIX_PATH%";

}  // namespace pkgman
