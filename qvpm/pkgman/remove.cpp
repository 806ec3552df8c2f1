#include "qvpm/pkgman/remove.h"

#include <algorithm>

#include "common/text/case.h"
#include "qvpm/pkgman/confine.h"
#include "qvpm/pkgman/register.h"
#include "qvpm/u/disk.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

u::NativePath onDisk(const std::string& path) { return u::HostPath(path).native(); }

// Removes a folder when it is empty; every failure is ignored.
void removeIfEmpty(const std::string& dir) { (void)u::disk::RemoveEmptyDir(onDisk(dir)); }

// Lower-cased, trimmed prefixes: "Conf, ,data " gives "conf" and "data". Blank items have to be
// dropped, since an empty prefix would match every entry in isExcluded and nothing would be
// deleted.
u::StringList exclusionList(const Package& s) {
  u::StringList list;
  for (const std::string& entry : u::Split(s.Value("_new_exclude_update"), ",")) {
    std::string trimmed = entry;
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
    if (!trimmed.empty()) {
      list.push_back(text::LowerCaseUtf8(trimmed));
    }
  }
  return list;
}

// Compares by prefix, ignoring case, so "conf" keeps "Conf\a.ini" and also "config.ini".
bool isExcluded(const std::string& entry, const u::StringList& exclusions) {
  const std::string lower = text::LowerCaseUtf8(entry);
  return std::any_of(exclusions.begin(), exclusions.end(),
                     [&](const std::string& prefix) { return lower.starts_with(prefix); });
}

// Deepest entries first: archive names use "/", the added parent folders "\".
void sortDeepestFirst(u::StringList& files) {
  const auto depth = [](const std::string& f) { return std::count(f.begin(), f.end(), '\\'); };
  std::stable_sort(files.begin(), files.end(),
                   [&](const std::string& a, const std::string& b) { return depth(a) > depth(b); });
}

// The part's listed entries that its removal or update deletes, deepest
// first, in host form: below the part's folder and outside the exclusions.
u::StringList listedEntries(const Package& s, const std::string& dir, const u::StringList& exclusions) {
  u::StringList files = u::Split(s.Value("installed_files"), "\n");
  sortDeepestFirst(files);
  u::StringList entries;
  for (const std::string& f : files) {
    if (f.empty()) {
      continue;  // never the part's folder itself
    }
    const std::string v = uini::winpath::Join({dir, f});
    if (!StaysBelow(dir, v, false)) {
      u::WriteErr("Warning: not deleted, outside the package's folder: " + f + "\n");
      continue;
    }
    if (isExcluded(f, exclusions)) {
      u::Debug("Excluding file:", f);
      continue;
    }
    entries.push_back(v);
  }
  return entries;
}

// What is at the entry; a path that cannot be examined ends the run.
u::disk::Kind examineEntry(const std::string& v) {
  u::disk::Kind kind = u::disk::Kind::Missing;
  if (u::disk::Examine(onDisk(v), kind)) {
    u::Fatal("can't stat file: " + v);
  }
  return kind;
}

// Every file must be able to go before the first one goes: a read-only file
// (its attribute cleared here) or a folder that keeps its files never leaves
// a part half deleted.
u::Error checkRemovable(const u::StringList& entries) {
  for (const std::string& v : entries) {
    const u::disk::Kind kind = examineEntry(v);
    if (kind != u::disk::Kind::Missing && kind != u::disk::Kind::Directory) {
      if (u::Error e = u::disk::PrepareToRemove(onDisk(v))) {
        u::Debug("del:", e);
        return u::Error("не удалось удалить файл " + v);
      }
    }
  }
  return {};
}

u::Error deleteEntry(const std::string& v) {
  const u::disk::Kind kind = examineEntry(v);
  if (kind == u::disk::Kind::Missing) {
    u::WriteErr("file not found " + v + "\n");
    return {};
  }
  u::Debug("del:", v);
  if (kind == u::disk::Kind::Directory) {
    (void)u::disk::RemoveEmptyDir(onDisk(v));  // a folder that still holds files stays
    return {};
  }
  if (u::disk::RemoveFile(onDisk(v))) {
    return u::Error("не удалось удалить файл " + v);
  }
  return {};
}

u::Error removeListed(const Package& s, const std::string& dir, const u::StringList& exclusions) {
  const u::StringList entries = listedEntries(s, dir, exclusions);
  if (u::Error e = checkRemovable(entries)) {
    return e;
  }
  for (const std::string& v : entries) {
    if (u::Error e = deleteEntry(v)) {
      return e;
    }
  }
  removeIfEmpty(dir);
  return {};
}

// Closes every process of `program`; true when one was closed.
bool closeProgram(Services& sv, const std::string& program, const std::string& name) {
  return sysinfo::FindAndTerminateByExe(uini::fsys::NativePath(program), name, sv.processes);
}

}  // namespace

u::Error RemoveFiles(const Package& s, const std::string& root, bool full) {
  if (s.sha1().empty()) {
    return {};
  }
  const std::string dir = s.GetAbsPath(root);
  if (!full) {
    return removeListed(s, dir, exclusionList(s));
  }
  // A sub-package that shares its package's folder takes only its own entries;
  // the folder goes with the package itself, whose hooks still need it.
  const Package* parent = s.parent();
  if (parent && parent != &s && parent->GetRelPath() == s.GetRelPath()) {
    return removeListed(s, dir, {});
  }
  // Never the host's folder itself or anything outside it, whatever the record says.
  if (!StaysBelow(root, dir, false)) {
    return u::Error("package " + s.id + ": path leaves the host's folder: " + dir);
  }
  if (u::Error e = u::disk::RemoveTree(onDisk(dir))) {
    u::Debug("remove:", e);
    return u::Error("не удалось удалить файлы пакета " + s.id + " (" + dir + ")");
  }
  return {};
}

u::Error SetAsideFiles(const Package& old, const std::string& root, fileman::SetAside& aside) {
  if (old.sha1().empty()) {
    return {};
  }
  const std::string dir = old.GetAbsPath(root);
  std::vector<u::NativePath> files;
  for (const std::string& v : listedEntries(old, dir, exclusionList(old))) {
    files.push_back(onDisk(v));
  }
  if (u::Error e = aside.move(onDisk(dir), files)) {
    u::Debug("set aside:", e);
    return u::Error("не удалось удалить файлы пакета " + old.id + " (" + dir + ")");
  }
  return {};
}

void RemoveEmptiedFolders(const Package& old, const std::string& root) {
  const std::string dir = old.GetAbsPath(root);
  for (const std::string& v : listedEntries(old, dir, exclusionList(old))) {
    (void)u::disk::RemoveEmptyDir(onDisk(v));  // files and folders that still hold files stay
  }
  removeIfEmpty(dir);
}

// A failed unregistration is only printed and the files are deleted all the same.
u::Error removeSubPkg(Services& sv, Package& s, bool full) {
  if (u::Error e = unregisterPkg(sv, s, full)) {
    u::WriteOut("Error: can't unregister package: " + e.text() + "\n");
  }
  // A "root" part is deleted by its list even on a full removal, so its whole folder is never
  // wiped; its exclusions then apply as on an update. unregisterPkg above still gets the real
  // value of `full`.
  return RemoveFiles(s, sv.state.root, full && s.ptype() != "root");
}

bool removePkg(Services& sv, Package& p) {
  if (u::Error e = CheckPackagePaths(p, sv.state.root)) {
    u::WriteOut("Error: " + e.text() + "\n");  // refused before anything is touched
    return false;
  }
  u::WriteOut("Удаление пакета " + p.id + " (" + p.name() + ") ...\n");
  killProcesses(sv, p);
  for (auto it = p.subs.rbegin(); it != p.subs.rend(); ++it) {
    u::Debug("remove_sub", p.id, (*it)->id);
    if (u::Error e = removeSubPkg(sv, **it, true)) {
      u::WriteOut("Error: " + e.text() + "\n");
      // Parts handled before the failing one are already gone, but the record stays, so the
      // removal can be started again.
      return false;
    }
  }
  // Copied now because they are needed after the erase, when p may no longer exist.
  const std::string id = p.id;
  const std::string category = p.category();
  const bool isRoot = p.ptype() == "root";
  sv.state.local.packages.erase(id);  // may release p
  if (sv.state.local.Write()) {
    u::Fatal("Не удалось сохранить репозиторий");
  }
  if (!isRoot) {
    // The category's folder goes only with the last package in it.
    removeIfEmpty(uini::winpath::Join({sv.state.root, "soft", category}));
  }
  u::WriteOut("[OK] " + id + " удалён\n");
  return true;
}

void RemoveBatch(Services& sv, const u::StringList& ids) {
  sv.state.local = RepoLoad(sv.state.localRepoPath);
  // Keeps its own pointers, because removePkg erases records from the map while the second loop
  // runs.
  std::vector<PackagePtr> found;
  for (const std::string& id : ids) {
    const auto it = sv.state.local.packages.find(id);
    if (it == sv.state.local.packages.end()) {
      u::Fatal("Error: Package " + id + " not found");
    }
    if (u::Error e = CheckPackagePaths(*it->second, sv.state.root)) {
      u::Fatal(e.text());
    }
    found.push_back(it->second);
  }
  for (const PackagePtr& p : found) {
    // The result is not used: one package that fails does not keep the next ones from being
    // removed.
    removePkg(sv, *p);
  }
  sv.deferred.Do(sv.state.root, sv.runner);
}

void killProcesses(Services& sv, const Package& p) {
  // The program under "kill_path" is closed in addition to the one chosen below, and is not queued
  // to start again.
  if (p.extra.contains("kill_path")) {
    const std::string path = p.GetRelToAbPath(sv.state.root, p.Value("kill_path"));
    u::Debug("kill_path", path);
    closeProgram(sv, path, p.name());
  }
  std::string program;
  std::string name;
  // "kill" holds the id of another package whose program is closed instead of this one's own. If
  // that package is not installed, `program` stays empty and nothing more is closed.
  if (p.extra.contains("kill")) {
    const auto it = sv.state.local.packages.find(p.Value("kill"));
    if (it != sv.state.local.packages.end()) {
      program = it->second->GetAbsExePath(sv.state.root);
      name = it->second->name();
    }
  } else {
    program = p.GetAbsExePath(sv.state.root);
    name = p.name();
  }
  if (!program.empty() && closeProgram(sv, program, name)) {
    sv.deferred.QueueStart(program);
  }
}

}  // namespace pkgman
