#include "qvpm/sysinfo/run_lock.h"

#include "qvpm/u/disk.h"

namespace sysinfo {

LockOutcome RunLock::tryTake(const std::string& nativePath, u::Error& error) {
  release();
  switch (u::disk::TryHold(u::NativePath(nativePath), handle_, error)) {
    case u::disk::Hold::Taken: return LockOutcome::Taken;
    case u::disk::Hold::Held: return LockOutcome::Held;
    case u::disk::Hold::Unavailable: break;
  }
  return LockOutcome::Unavailable;
}

void RunLock::release() {
  if (handle_ != kNone) {
    u::disk::Unhold(handle_);
    handle_ = kNone;
  }
}

}  // namespace sysinfo
