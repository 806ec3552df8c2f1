#include <io.h>

#include <cerrno>
#include <cstring>

#include "common/win32/wide.h"
#include "qvpm/fileman/fs.h"

namespace fileman {

u::Error OpenFile(const std::string& path, const char* mode, std::FILE*& file) {
  file = _wfopen(win32::Widen(path).c_str(), win32::Widen(mode).c_str());
  if (file == nullptr) {
    return u::Error("open " + path + ": " + std::strerror(errno));
  }
  return {};
}

u::Error SetOpenFileTimes(std::FILE* file, std::int64_t unixSeconds) {
  if (std::fflush(file) != 0) {
    return u::Error(std::string("chtimes: ") + std::strerror(errno));
  }
  // FILETIME counts 100 ns steps since 1601.
  const std::uint64_t ticks = static_cast<std::uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (!SetFileTime(handle, nullptr, &time, &time)) {
    return u::Error("chtimes: " + win32::ErrorText(GetLastError()));
  }
  return {};
}

}  // namespace fileman
