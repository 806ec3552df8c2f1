#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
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

u::Error SetFileTimes(const std::string& path, std::int64_t unixSeconds) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(unixSeconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    return u::Error("chtimes " + path + ": " + std::strerror(errno));
  }
  return {};
}

}  // namespace fileman
