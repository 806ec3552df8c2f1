/*
 * Implements the file calls with POSIX system calls. Each public function first turns its path
 * into the slash form, and error texts show that form. Both readers share one open step and one
 * read loop and differ in what they do with each piece. WriteAtomic goes through a temporary file
 * in a strict order: write, sync, close, rename.
 */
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

// write may take only part of the bytes, so the loop goes on with the rest; a call interrupted by
// a signal is repeated.
u::Error writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return errnoError("write", path, n < 0 ? errno : ENOSPC);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// The process id separates running processes and the atomic counter separates calls within one,
// also across threads.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return TemporaryNameFor(path, static_cast<unsigned long>(::getpid()), counter++);
}

}  // namespace

std::string NativePath(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

std::string FromNativePath(std::string_view path) {
  std::string own(path);
  std::replace(own.begin(), own.end(), '/', '\\');
  return own;
}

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

u::Error WriteAtomic(const std::string& path, std::string_view bytes) {
  const std::string native = NativePath(path);
  const std::string temp = temporaryName(native);
  // O_EXCL refuses a name that already exists, so another writer's file is never overwritten.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return errnoError("open", temp, errno);
  }
  u::Error result = writeAll(fd, bytes, temp);
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on incomplete content.
  if (!result && ::fsync(fd) != 0) {
    result = errnoError("sync", temp, errno);
  }
  // close runs even after a failure, but its error is recorded only when there is no earlier one
  // to report.
  if (::close(fd) != 0 && !result) {
    result = errnoError("close", temp, errno);
  }
  // The temporary name extends the target's, so both lie in the same folder and rename can replace
  // the old file in one step.
  if (!result && ::rename(temp.c_str(), native.c_str()) != 0) {
    result = errnoError("rename", native, errno);
  }
  if (result) {
    ::unlink(temp.c_str());
  }
  return result;
}

u::Error MakeDirs(const std::string& path) {
  const std::string native = NativePath(path);
  // Starts at 1 so that a leading slash gives no empty part: "/a/b" creates "/a" at 2 and "/a/b"
  // at 4.
  for (size_t at = 1; at <= native.size(); ++at) {
    if (at != native.size() && native[at] != '/') {
      continue;
    }
    const std::string part = native.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return errnoError("mkdir", part, errno);
    }
  }
  // mkdir also reports EEXIST when a plain file has the name, so the final path is checked to be a
  // folder.
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return errnoError("mkdir", native, ENOTDIR);
  }
  return {};
}

void RemoveQuiet(const std::string& path) { ::unlink(NativePath(path).c_str()); }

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
