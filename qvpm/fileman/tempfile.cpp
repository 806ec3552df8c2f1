#include "qvpm/fileman/tempfile.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "qvpm/fileman/fs.h"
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
  std::filesystem::path path() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (path_.empty()) {
      make();
    }
    return path_;
  }
  ~RunFolder() { remove(); }

 private:
  void make() {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
    std::string made;
    const u::Error e = ec ? u::Error(ec.message()) : MakePrivateFolder(PathToUtf8(parent), kRunPrefix, made);
    if (e) {
      u::WriteErr("Ошибка: не удалось создать временную папку: " + e.text() + "\n");
      u::Quit(1);
    }
    // The mark says the folder is ours; the lock on a file in it says this run
    // is alive, for as long as the process lives.
    u::NativePath marked;
    u::Error marking = MakeMarkedFolder(u::NativePath(made), kMarkedName, marked);
    if (!marking && lock_.tryTake((marked / kAliveName).str(), marking) != sysinfo::LockOutcome::Taken && !marking) {
      marking = u::Error("lock " + (marked / kAliveName).str());
    }
    if (marking) {
      (void)u::disk::RemoveTree(u::NativePath(made));
      u::WriteErr("Ошибка: не удалось создать временную папку: " + marking.text() + "\n");
      u::Quit(1);
    }
    path_ = PathFromUtf8(made);
    atQuit_ = std::make_unique<u::ExitCleanup>([this] { remove(); });
  }
  void remove() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!path_.empty()) {
      lock_.release();
      (void)u::disk::RemoveTree(u::NativePath(PathToUtf8(path_)));  // what stays goes with a later run
      path_.clear();
    }
  }

  std::mutex mutex_;
  std::filesystem::path path_;
  std::unique_ptr<u::ExitCleanup> atQuit_;
  sysinfo::RunLock lock_;
};

RunFolder& runFolder() {
  static RunFolder folder;
  return folder;
}

}  // namespace

void ClearDeadRunFolders() {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
  std::vector<std::string> names;
  if (ec || u::disk::ListDir(u::NativePath(PathToUtf8(parent)), names)) {
    return;
  }
  for (const std::string& name : names) {
    const u::NativePath folder = u::NativePath(PathToUtf8(parent)) / name;
    if (name.starts_with(kRunPrefix) && deadRunFolder(folder)) {
      (void)u::disk::RemoveTree(folder);  // what cannot go now is tried by a later run
    }
  }
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(PathFromUtf8(path), ec);
}

std::string MakeTempFilePath(const std::string& name) {
  const std::filesystem::path folder = runFolder().path();
  if (name.empty()) {
    return PathToUtf8(folder);
  }
  std::error_code ec;
  const std::filesystem::path file = folder / PathFromUtf8(name);
  std::filesystem::remove(file, ec);
  ec.clear();
  const auto status = std::filesystem::symlink_status(file, ec);
  // A missing file comes back as "not found", with or without an error code.
  if (status.type() == std::filesystem::file_type::not_found) {
    return PathToUtf8(file);
  }
  std::string line = "Ошибка: временный файл уже существует:  " + PathToUtf8(file);
  if (ec) {
    line += " " + ec.message();
  }
  u::WriteErr(line + "\n");
  u::Quit(1);
}

}  // namespace fileman
