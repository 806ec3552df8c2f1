/*
 * Carries out the file layer with POSIX and Linux calls, turning a failing call's errno into an
 * Error that names the step and the path. RemoveTree is composed of Examine, ListDir, RemoveFile
 * and RemoveEmptyDir; because Examine does not follow links, a link inside the tree is unlinked
 * and not entered. FileOut keeps one descriptor from create to finish, with -1 meaning that
 * nothing is open. Its data is synced only when finish is asked to, so many files can be written
 * first and flushed together by SyncVolumeOf.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qvpm/u/disk.h"

namespace u::disk {
namespace {

// The code is passed in, not read from errno here, because a close or the building of the text may
// change errno first.
Error errnoError(const char* op, const NativePath& path, int code) {
  return Error(std::string(op) + " " + path.str() + ": " + std::strerror(code));
}

}  // namespace

Error Examine(const NativePath& path, Kind& kind) {
  struct stat st {};
  if (::lstat(path.str().c_str(), &st) == 0) {
    kind = S_ISLNK(st.st_mode) ? Kind::Link : S_ISDIR(st.st_mode) ? Kind::Directory : Kind::File;
    return {};
  }
  // ENOTDIR means that an element before the last is no folder, as in "/a/f/x" where f is a file,
  // so nothing can exist at the path.
  if (errno == ENOENT || errno == ENOTDIR) {
    kind = Kind::Missing;
    return {};
  }
  return errnoError("stat", path, errno);
}

Error Stat(const NativePath& path, Status& status) {
  struct stat st {};
  status = Status{};
  if (::stat(path.str().c_str(), &st) != 0) {
    // The status was reset above, so these cases report Missing without an error; a link whose
    // target is gone lands here too, through ENOENT.
    return errno == ENOENT || errno == ENOTDIR ? Error() : errnoError("stat", path, errno);
  }
  status.kind = S_ISDIR(st.st_mode) ? Kind::Directory : Kind::File;
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.modified = static_cast<std::int64_t>(st.st_mtime);
  status.mode = static_cast<std::uint32_t>(st.st_mode & 0777);
  return {};
}

Error OpenStream(const NativePath& path, const char* mode, std::FILE*& file) {
  file = std::fopen(path.str().c_str(), mode);
  if (file == nullptr) {
    return errnoError("open", path, errno);
  }
  return {};
}

Error MakePrivateDir(const NativePath& parent, std::string_view prefix, NativePath& made) {
  // mkdtemp needs the six X's at the end and overwrites them in place, so the string must be
  // writable and holds the real name afterwards.
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).str();
  if (::mkdtemp(pattern.data()) == nullptr) {  // mode 0700, fails rather than reuse
    return errnoError("mkdir", NativePath(pattern), errno);
  }
  made = NativePath(std::move(pattern));
  return {};
}

Error TemporaryFolder(NativePath& folder) {
  // The variables in the order the C++ library looks them up.
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      folder = NativePath(value);
      return {};
    }
  }
  folder = NativePath("/tmp");
  return {};
}

// flock belongs to the open file description: another process (or another open
// of the file in this one) is refused, and O_CLOEXEC keeps it out of started programs.
Hold TryHold(const NativePath& path, std::intptr_t& handle, Error& error) {
  const int fd = ::open(path.str().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errnoError("open", path, errno);
    return Hold::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before the close, which may change errno and so blur "held by another" with a real
    // failure.
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) {
      return Hold::Held;
    }
    error = errnoError("lock", path, code);
    return Hold::Unavailable;
  }
  handle = fd;
  return Hold::Taken;
}

// Closing the descriptor drops the lock; the file itself stays on disk for the next holder.
void Unhold(std::intptr_t handle) { ::close(static_cast<int>(handle)); }

Error MakeDirs(const NativePath& path) {
  const std::string& native = path.str();
  // Starts at 1 so that a leading "/" does not yield an empty part: "/a/b" makes "/a" at 2 and
  // "/a/b" at 4.
  for (std::size_t at = 1; at <= native.size(); ++at) {
    if (at != native.size() && native[at] != '/') {
      continue;
    }
    const std::string part = native.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return errnoError("mkdir", NativePath(part), errno);
    }
  }
  // EEXIST, let through above, also comes from a plain file of that name, so the result must be
  // checked to be a folder. An empty path skips the loop and fails here.
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return errnoError("mkdir", path, ENOTDIR);
  }
  return {};
}

Error MakeDir(const NativePath& path) {
  if (::mkdir(path.str().c_str(), 0777) != 0) {
    return errnoError("mkdir", path, errno);
  }
  return {};
}

Error Rename(const NativePath& from, const NativePath& to) {
  if (::rename(from.str().c_str(), to.str().c_str()) != 0) {
    return errnoError("rename", from, errno);
  }
  return {};
}

Error RemoveFile(const NativePath& path) {
  if (::unlink(path.str().c_str()) != 0 && errno != ENOENT) {
    return errnoError("unlink", path, errno);
  }
  return {};
}

Error RemoveEmptyDir(const NativePath& path) {
  if (::rmdir(path.str().c_str()) != 0 && errno != ENOENT) {
    return errnoError("rmdir", path, errno);
  }
  return {};
}

Error ListDir(const NativePath& path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(path.str().c_str());
  if (dir == nullptr) {
    return errnoError("opendir", path, errno);
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  ::closedir(dir);
  return {};
}

Error RemoveTree(const NativePath& path) {
  Kind kind = Kind::Missing;
  if (Error e = Examine(path, kind)) {
    return e;
  }
  if (kind != Kind::Directory) {
    return RemoveFile(path);
  }
  // The names are collected and the folder closed before anything is deleted. An entry added by
  // someone else meanwhile makes the final rmdir fail instead of starting another round.
  std::vector<std::string> names;
  if (Error e = ListDir(path, names)) {
    return e;
  }
  for (const std::string& name : names) {
    if (Error e = RemoveTree(path / name)) {
      return e;
    }
  }
  return RemoveEmptyDir(path);
}

Error PrepareToRemove(const NativePath& path) {
  // Removing a name changes its folder, not the file, so the folder needs write and search rights;
  // the file's own bits do not matter.
  if (::access(path.parent().str().c_str(), W_OK | X_OK) != 0) {
    return errnoError("access", path.parent(), errno);
  }
  return {};
}

Error SetMode(const NativePath& path, std::uint32_t mode) {
  // The mask drops the set-id and sticky bits: 04755 becomes 0755.
  if (::chmod(path.str().c_str(), static_cast<mode_t>(mode & 0777)) != 0) {
    return errnoError("chmod", path, errno);
  }
  return {};
}

Error SyncVolumeOf(const NativePath& path) {
  const int fd = ::open(path.str().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errnoError("open", path, errno);
  }
  // syncfs accepts any descriptor on the file system, so one opened only for reading is enough.
  const int rc = ::syncfs(fd);
  const int code = errno;
  ::close(fd);
  return rc == 0 ? Error() : errnoError("sync", path, code);
}

bool SyncsEachFile() { return false; }

FileOut::~FileOut() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));
  }
}

Error FileOut::create(const NativePath& path) {
  path_ = path;
  const int fd = ::open(path.str().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return errnoError("open", path, errno);
  }
  handle_ = fd;
  return {};
}

Error FileOut::write(const char* data, std::size_t size) {
  // One call may take only part of the data: of 10 bytes with n = 4, the next round writes 6 from
  // data + 4. A result of 0 is reported as a full disk, since retrying it could loop forever.
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(handle_), data, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return errnoError("write", path_, n < 0 ? errno : ENOSPC);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

Error FileOut::finish(std::optional<std::int64_t> modified, std::optional<std::uint32_t> mode, bool sync) {
  const int fd = static_cast<int>(handle_);
  // Given up first, so that the destructor cannot close the same number again after the system has
  // handed it to another file.
  handle_ = -1;
  Error result;
  // The time is set after the last write, which would move it, and before the sync, so that the
  // sync covers it.
  if (modified) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(*modified);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (::futimens(fd, times) != 0) {
      result = errnoError("chtimes", path_, errno);
    }
  }
  if (!result && mode && ::fchmod(fd, static_cast<mode_t>(*mode & 0777)) != 0) {
    result = errnoError("chmod", path_, errno);
  }
  if (!result && sync && ::fsync(fd) != 0) {
    result = errnoError("sync", path_, errno);
  }
  // Closes even after a failed step, but keeps the first error.
  if (::close(fd) != 0 && !result) {
    result = errnoError("close", path_, errno);
  }
  return result;
}

}  // namespace u::disk
