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

u::Error SetFileTimes(const std::string& path, std::int64_t unixSeconds) {
  win32::UniqueHandle file(CreateFileW(win32::Widen(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    return u::Error("chtimes " + path + ": " + win32::ErrorText(GetLastError()));
  }
  // FILETIME counts 100 ns steps since 1601.
  const std::uint64_t ticks = static_cast<std::uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  if (!SetFileTime(file.get(), nullptr, &time, &time)) {
    return u::Error("chtimes " + path + ": " + win32::ErrorText(GetLastError()));
  }
  return {};
}

}  // namespace fileman
