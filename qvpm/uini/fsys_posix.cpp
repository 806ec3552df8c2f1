#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qvpm/uini/fsys.h"

namespace uini::fsys {
namespace {

// The code is a parameter because some callers report one that errno does not hold, such as ENOSPC
// for a write of zero bytes.
u::Error errnoError(const std::string& op, const std::string& path, int code) {
  return u::Error(op + " " + path + ": " + std::strerror(code));
}

}  // namespace

namespace {

// Reads an open file to its end or first error, then closes it.
ReadOutcome readOpen(int fd, const std::string& native, const std::function<void(std::string_view)>& take) {
  ReadOutcome outcome;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      outcome.readError = errnoError("read", native, errno);
    }
    // End of file and a read error leave by the same break, so the descriptor is closed in both
    // cases.
    if (n <= 0) {
      break;
    }
    // The piece lies in the local buffer, which the next read overwrites: take must copy what it
    // wants to keep.
    take(std::string_view(buffer, static_cast<size_t>(n)));
  }
  ::close(fd);
  return outcome;
}

// The descriptor, or -1 with the open error in `outcome`.
int openForReading(const std::string& native, ReadOutcome& outcome) {
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    outcome.openError = errnoError("open", native, errno);
  }
  return fd;
}

}  // namespace

ReadOutcome ReadChunks(const std::string& path, const std::function<void(std::string_view)>& take) {
  const std::string native = NativePath(path);
  ReadOutcome outcome;
  const int fd = openForReading(native, outcome);
  return fd < 0 ? outcome : readOpen(fd, native, take);
}

ReadOutcome ReadWhole(const std::string& path, std::string& bytes) {
  bytes.clear();
  const std::string native = NativePath(path);
  ReadOutcome outcome;
  const int fd = openForReading(native, outcome);
  if (fd < 0) {
    return outcome;
  }
  // Room for the whole file at once: growing by doubling would copy it and
  // could hold twice its size at the peak.
  struct stat info {};
  // The size is only a hint for the reservation. The read loop still runs to the end, so a file
  // that grows or reports size 0 is read in full.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  return readOpen(fd, native, [&](std::string_view chunk) { bytes.append(chunk); });
}

u::Error Examine(const std::string& path, Kind& kind) {
  const std::string native = NativePath(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) == 0) {
    kind = S_ISDIR(st.st_mode) ? Kind::Directory : Kind::File;
    return {};
  }
  // ENOTDIR means that a parent in the path is a file, so nothing can exist below it. On other
  // errors kind is left unchanged.
  if (errno == ENOENT || errno == ENOTDIR) {
    kind = Kind::Missing;
    return {};
  }
  return errnoError("stat", native, errno);
}

}  // namespace uini::fsys
