#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qvpm/u/disk.h"

namespace u::disk {
namespace {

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
  if (errno == ENOENT || errno == ENOTDIR) {
    kind = Kind::Missing;
    return {};
  }
  return errnoError("stat", path, errno);
}

Error MakeDirs(const NativePath& path) {
  const std::string& native = path.str();
  for (std::size_t at = 1; at <= native.size(); ++at) {
    if (at != native.size() && native[at] != '/') {
      continue;
    }
    const std::string part = native.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return errnoError("mkdir", NativePath(part), errno);
    }
  }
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
  if (::access(path.parent().str().c_str(), W_OK | X_OK) != 0) {
    return errnoError("access", path.parent(), errno);
  }
  return {};
}

Error SetMode(const NativePath& path, std::uint32_t mode) {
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
  handle_ = -1;
  Error result;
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
  if (::close(fd) != 0 && !result) {
    result = errnoError("close", path_, errno);
  }
  return result;
}

}  // namespace u::disk
