/*
 * Opens files, makes uniquely named folders and renames files through POSIX calls, turning errno
 * into the error's text.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qvpm/fileman/fs.h"

namespace fileman {

u::Error OpenFile(const std::string& path, const char* mode, std::FILE*& file) {
  file = std::fopen(path.c_str(), mode);
  if (file == nullptr) {
    return u::Error("open " + path + ": " + std::strerror(errno));
  }
  return {};
}

u::Error MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string& made) {
  // mkdtemp overwrites the six X in place, so the string must be writable and holds the real name
  // afterwards.
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {  // mode 0700, fails rather than reuse
    return u::Error("mkdir " + pattern + ": " + std::strerror(errno));
  }
  made = pattern;
  return {};
}

u::Error MoveReplacing(const std::string& from, const std::string& to) {
  // Replaces an existing target in one step; fails when the paths lie on different file systems.
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return u::Error("rename " + from + ": " + std::strerror(errno));
  }
  return {};
}

}  // namespace fileman
