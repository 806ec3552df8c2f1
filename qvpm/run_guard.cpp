#include "qvpm/run_guard.h"

#include "qvpm/fileman/tempfile.h"
#include "qvpm/pkgman/leftovers.h"
#include "qvpm/sysinfo/run_lock.h"
#include "qvpm/u/console.h"
#include "qvpm/u/errors.h"
#include "qvpm/u/files.h"
#include "qvpm/u/quit.h"
#include "qvpm/uini/fsys.h"

namespace qvpm {
namespace {

constexpr int kRetryPauseMs = 250;

// Held until the process ends; the system releases it on any kind of end.
sysinfo::RunLock& runLock() {
  static sysinfo::RunLock lock;
  return lock;
}

}  // namespace

void GuardRun(const pkgman::State& state, int attempts) {
  const std::string path = uini::fsys::NativePath(pkgman::RunLockPath(state));
  // A tree whose user folder is not there yet (natively the program's folder
  // may differ from it in case) gets it now, as the run's first write would.
  (void)uini::fsys::MakeDirs(state.userDir);  // a folder that cannot be made shows in the lock's error
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) {
      u::Delay(kRetryPauseMs);
    }
    u::Error error;
    switch (runLock().tryTake(path, error)) {
      case sysinfo::LockOutcome::Taken: return;
      case sysinfo::LockOutcome::Unavailable:
        // Running without the lock would let two runs write the same records.
        u::WriteErr("Ошибка: не удалось заблокировать файл " + path + ": " + error.text() + "\n");
        u::Quit(1);
      case sysinfo::LockOutcome::Held: break;
    }
  }
  u::WriteOut(kAnotherInstanceText);
  u::Quit(1);
}

void RemoveLeftovers(const pkgman::State& state) {
  pkgman::ClearLeftoverStaging(state);
  fileman::ClearDeadRunFolders();
  for (const std::string& folder : pkgman::WrittenFolders(state)) {
    if (const int removed = uini::fsys::RemoveLeftoverTemporaries(folder)) {
      u::Debug("removed leftover temporary files:", folder, std::to_string(removed));
    }
  }
}

}  // namespace qvpm
