#include "qvpm/fileman/tempfile.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "qvpm/fileman/staging.h"
#include "qvpm/sysinfo/run_lock.h"
#include "qvpm/u/console.h"
#include "qvpm/u/disk.h"
#include "qvpm/u/quit.h"

namespace fileman {
namespace {

constexpr char kRunPrefix[] = "qvtmp-";
// Inside a run's folder: a marked folder holding the file whose lock tells
// that the run is alive. The fetched files sit beside it.
constexpr char kMarkedName[] = "run";
constexpr char kAliveName[] = "alive";

// True when `folder` is a run's folder (it carries the mark) whose run has
// ended: its lock can be taken. The lock is let go at once.
bool deadRunFolder(const u::NativePath& folder) {
  const u::NativePath marked = folder / kMarkedName;
  if (!IsMarkedFolder(marked)) {
    return false;
  }
  sysinfo::RunLock probe;
  u::Error error;
  return probe.tryTake((marked / kAliveName).str(), error) == sysinfo::LockOutcome::Taken;
}

// The run's folder, made on first use and removed at the end of the process.
// Made once even when several threads ask at the same moment; the path is
// handed out as a copy, since a quit on another thread may clear it.
class RunFolder {
 public:
  u::NativePath path() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (path_.empty()) {
      make();
    }
    return path_;
  }
  ~RunFolder() { remove(); }

 private:
  void make() {
    u::NativePath parent;
    u::NativePath made;
    u::Error e = u::disk::TemporaryFolder(parent);
    if (!e) {
      e = u::disk::MakePrivateDir(parent, kRunPrefix, made);
    }
    if (e) {
      u::WriteErr("Ошибка: не удалось создать временную папку: " + e.text() + "\n");
      u::Quit(1);
    }
    // The mark says the folder is ours; the lock on a file in it says this run
    // is alive, for as long as the process lives.
    u::NativePath marked;
    u::Error marking = MakeMarkedFolder(made, kMarkedName, marked);
    if (!marking && lock_.tryTake((marked / kAliveName).str(), marking) != sysinfo::LockOutcome::Taken && !marking) {
      marking = u::Error("lock " + (marked / kAliveName).str());
    }
    if (marking) {
      (void)u::disk::RemoveTree(made);
      u::WriteErr("Ошибка: не удалось создать временную папку: " + marking.text() + "\n");
      u::Quit(1);
    }
    path_ = made;
    atQuit_ = std::make_unique<u::ExitCleanup>([this] { remove(); });
  }
  void remove() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!path_.empty()) {
      lock_.release();
      (void)u::disk::RemoveTree(path_);  // what stays goes with a later run
      path_ = u::NativePath();
    }
  }

  std::mutex mutex_;
  u::NativePath path_;
  std::unique_ptr<u::ExitCleanup> atQuit_;
  sysinfo::RunLock lock_;
};

RunFolder& runFolder() {
  static RunFolder folder;
  return folder;
}

}  // namespace

void ClearDeadRunFolders() {
  u::NativePath parent;
  std::vector<std::string> names;
  if (u::disk::TemporaryFolder(parent) || u::disk::ListDir(parent, names)) {
    return;
  }
  for (const std::string& name : names) {
    const u::NativePath folder = parent / name;
    if (name.starts_with(kRunPrefix) && deadRunFolder(folder)) {
      (void)u::disk::RemoveTree(folder);  // what cannot go now is tried by a later run
    }
  }
}

void RemoveQuietly(const std::string& path) {
  (void)u::disk::RemoveFile(u::NativePath(path));  // what stays goes with the run's folder
}

std::string MakeTempFilePath(const std::string& name) {
  const u::NativePath folder = runFolder().path();
  if (name.empty()) {
    return folder.str();
  }
  const u::NativePath file = folder / name;
  u::Error error = u::disk::RemoveFile(file);
  u::disk::Kind kind = u::disk::Kind::Missing;
  if (!error) {
    error = u::disk::Examine(file, kind);
  }
  if (!error && kind == u::disk::Kind::Missing) {
    return file.str();
  }
  std::string line = "Ошибка: временный файл уже существует:  " + file.str();
  if (error) {
    line += " " + error.text();
  }
  u::WriteErr(line + "\n");
  u::Quit(1);
}

}  // namespace fileman
