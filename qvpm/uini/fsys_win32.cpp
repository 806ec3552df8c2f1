/*
 * Reads files in pieces and tells what is at a path through Win32 calls, with the path widened
 * first. The whole-file read collects the pieces of the chunked one, so both share one loop and
 * one way to report an open or a read failure. Error texts are made from the last error code,
 * which must be taken before another call replaces it.
 */
#include <atomic>

#include "common/win32/wide.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace uini::fsys {
namespace {

u::Error lastError(const std::string& op, const std::string& path) {
  return u::Error(op + " " + path + ": " + win32::ErrorText(GetLastError()));
}

}  // namespace

ReadOutcome ReadChunks(const std::string& path, const std::function<void(std::string_view)>& take) {
  ReadOutcome outcome;
  win32::UniqueHandle file(CreateFileW(win32::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    outcome.openError = lastError("open", path);
    return outcome;
  }
  char buffer[64 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      outcome.readError = lastError("read", path);
      return outcome;
    }
    // A successful read of no bytes is the end of the file.
    if (n == 0) {
      return outcome;
    }
    take(std::string_view(buffer, n));
  }
}

ReadOutcome ReadWhole(const std::string& path, std::string& bytes) {
  bytes.clear();
  return ReadChunks(path, [&](std::string_view chunk) { bytes.append(chunk); });
}

u::Error Examine(const std::string& path, Kind& kind) {
  const DWORD attributes = GetFileAttributesW(win32::Widen(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory : Kind::File;
    return {};
  }
  const DWORD code = GetLastError();
  // A missing parent folder counts as missing too; for other codes `kind` is left untouched.
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
    kind = Kind::Missing;
    return {};
  }
  return lastError("stat", path);
}

}  // namespace uini::fsys
