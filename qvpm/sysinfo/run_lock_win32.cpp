#include "common/win32/wide.h"
#include "qvpm/sysinfo/run_lock.h"

namespace sysinfo {

// Opened without sharing: a second open anywhere fails with a sharing violation
// until the handle is closed, which the system does when the process ends. The
// handle is not inheritable (no security attributes), and the lock file cannot
// be deleted or replaced while it is held.
LockOutcome RunLock::tryTake(const std::string& nativePath, u::Error& error) {
  release();
  HANDLE file = CreateFileW(win32::Widen(nativePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
      return LockOutcome::Held;
    }
    error = u::Error("open " + nativePath + ": " + win32::ErrorText(code));
    return LockOutcome::Unavailable;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return LockOutcome::Taken;
}

void RunLock::release() {
  if (handle_ != kNone) {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
  }
}

}  // namespace sysinfo
