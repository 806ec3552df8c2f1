#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qvpm/sysinfo/run_lock.h"

namespace sysinfo {

// flock belongs to the open file description: another process (or another open
// of the file in this one) is refused, and O_CLOEXEC keeps it out of started programs.
LockOutcome RunLock::tryTake(const std::string& nativePath, u::Error& error) {
  release();
  const int fd = ::open(nativePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = u::Error("open " + nativePath + ": " + std::strerror(errno));
    return LockOutcome::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) {
      return LockOutcome::Held;
    }
    error = u::Error("lock " + nativePath + ": " + std::strerror(code));
    return LockOutcome::Unavailable;
  }
  handle_ = fd;
  return LockOutcome::Taken;
}

void RunLock::release() {
  if (handle_ != kNone) {
    ::close(static_cast<int>(handle_));
    handle_ = kNone;
  }
}

}  // namespace sysinfo
