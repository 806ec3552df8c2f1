#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "qvpm/u/files.h"

namespace u {
namespace {

Error errnoError(const std::string& op, const std::string& path, int code) {
  return Error(op + " " + path + ": " + std::strerror(code));
}

Error copyBytes(int from, int to, const std::string& source, const std::string& destination) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return errnoError("read", source, errno);
    }
    if (n == 0) {
      return {};
    }
    // write may take less than it was offered: if 40000 of 65536 bytes go out, the next call
    // starts at buffer + 40000 with 25536 left.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) {
        continue;
      }
      if (w <= 0) {
        return errnoError("write", destination, errno);
      }
      done += w;
    }
  }
}

}  // namespace

void Delay(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool FileExists(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    return true;
  }
  // ENOTDIR means that a parent in the path is not a directory, so nothing can exist below it.
  return errno != ENOENT && errno != ENOTDIR;
}

Error CopyFile(const std::string& source, const std::string& destination) {
  const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) {
    return errnoError("open", source, errno);
  }
  const int to = ::open(destination.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (to < 0) {
    Error e = errnoError("open", destination, errno);
    ::close(from);
    return e;
  }
  Error result = copyBytes(from, to, source, destination);
  if (!result && ::fsync(to) != 0) {
    result = errnoError("sync", destination, errno);
  }
  if (::close(to) != 0 && !result) {
    result = errnoError("close", destination, errno);
  }
  ::close(from);
  return result;
}

Error ReplaceFile(const std::string& source, const std::string& destination) {
  struct stat old {};
  // The bits are set before the rename so that they are in place when the file takes its new name;
  // a failed chmod does not stop the replacement. The mask drops the file type: 0100755 becomes
  // 0755.
  if (::stat(destination.c_str(), &old) == 0) {
    (void)::chmod(source.c_str(), old.st_mode & 07777);
  }
  if (::rename(source.c_str(), destination.c_str()) != 0) {
    return errnoError("rename", destination, errno);
  }
  return {};
}

Error ReadFileBytes(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errnoError("open", path, errno);
  }
  // A failed open leaves the caller's bytes alone; a later read error leaves the part read so far.
  bytes.clear();
  char buffer[64 * 1024];
  Error result;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      result = errnoError("read", path, errno);
    }
    // Both the end of the file (0) and an error leave the loop here, so the descriptor is closed
    // either way.
    if (n <= 0) {
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return result;
}

Error WriteFileBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return errnoError("open", path, errno);
  }
  Error result;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      result = errnoError("write", path, errno);
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // Some file systems report a failed write only at the close, so its result belongs to the
  // outcome.
  if (::close(fd) != 0 && !result) {
    result = errnoError("close", path, errno);
  }
  return result;
}

}  // namespace u
