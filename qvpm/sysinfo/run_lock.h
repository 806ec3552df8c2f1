// One run at a time per host tree: an exclusive lock on a file, held while the
// object lives. The system drops it when the process ends in any way (a kill
// included), and programs the process starts never inherit it.
#pragma once
#include <cstdint>
#include <string>

#include "qvpm/u/errors.h"

namespace sysinfo {

enum class LockOutcome {
  Taken,       // this process holds the lock now
  Held,        // another process holds it
  Unavailable  // the file could not be opened (error set): no lock either way
};

class RunLock {
 public:
  RunLock() = default;
  ~RunLock() { release(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Opens or creates the file at `nativePath` and tries once to lock it.
  LockOutcome tryTake(const std::string& nativePath, u::Error& error);
  bool held() const { return handle_ != kNone; }
  void release();

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // a file descriptor, or a HANDLE on Windows
};

}  // namespace sysinfo
