/*
 * Opens files, creates fresh folders and replaces files through wide-character Windows calls,
 * widening each path first.
 */
#include <io.h>

#include <cerrno>
#include <cstdio>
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

u::Error MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string& made) {
  // CreateDirectoryW fails on any existing name, folder or link alike.
  for (int attempt = 0; attempt < 100; ++attempt) {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    // Ticks, process id and attempt number all enter the name, so that parallel processes and
    // retries are unlikely to meet.
    const unsigned long long mixed = (static_cast<unsigned long long>(counter.QuadPart) * 0x9E3779B97F4A7C15ULL) ^
                                     (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^ attempt;
    char part[24];
    // The low 48 bits become exactly 12 digits, padded with zeros: 0xabc gives 000000000abc.
    std::snprintf(part, sizeof part, "%012llx", mixed & 0xFFFFFFFFFFFFULL);
    std::string candidate = parent;
    // An empty parent gets no separator, since a leading backslash would point at the drive's
    // root.
    if (!candidate.empty() && candidate.back() != '\\' && candidate.back() != '/') {
      candidate += '\\';
    }
    candidate += prefix + part;
    if (CreateDirectoryW(win32::Widen(candidate).c_str(), nullptr)) {
      made = candidate;
      return {};
    }
    // Only a taken name leads to another attempt; other failures end the loop at once.
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return u::Error("mkdir " + candidate + ": " + win32::ErrorText(GetLastError()));
    }
  }
  return u::Error("mkdir " + parent + ": no free name");
}

u::Error MoveReplacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails; WRITE_THROUGH returns only once
  // the move has reached the disk.
  if (!MoveFileExW(win32::Widen(from).c_str(), win32::Widen(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return u::Error("rename " + from + ": " + win32::ErrorText(GetLastError()));
  }
  return {};
}

}  // namespace fileman
