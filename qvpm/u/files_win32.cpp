#include "common/win32/wide.h"
// after windows.h, so that its CopyFile macro is undone
#include "qvpm/u/files.h"

namespace u {
namespace {

Error lastError(const std::string& op, const std::string& path) {
  return Error(op + " " + path + ": " + win32::ErrorText(GetLastError()));
}

Error copyBytes(HANDLE from, HANDLE to, const std::string& source, const std::string& destination) {
  char buffer[64 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(from, buffer, sizeof buffer, &n, nullptr)) {
      return lastError("read", source);
    }
    if (n == 0) {
      return {};
    }
    for (DWORD done = 0; done < n;) {
      DWORD w = 0;
      // A successful write of 0 bytes counts as a failure too, since the loop would otherwise
      // never advance.
      if (!WriteFile(to, buffer + done, n - done, &w, nullptr) || w == 0) {
        return lastError("write", destination);
      }
      done += w;
    }
  }
}

}  // namespace

void Delay(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds < 0 ? 0 : milliseconds)); }

bool FileExists(const std::string& path) {
  if (GetFileAttributesW(win32::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return true;
  }
  const DWORD code = GetLastError();
  // A missing file and a missing parent folder give different codes, and both mean that the path
  // does not exist.
  return code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND;
}

Error CopyFile(const std::string& source, const std::string& destination) {
  win32::UniqueHandle from(CreateFileW(win32::Widen(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!from) {
    return lastError("open", source);
  }
  HANDLE to = CreateFileW(win32::Widen(destination).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (to == INVALID_HANDLE_VALUE) {
    return lastError("open", destination);
  }
  Error result = copyBytes(from.get(), to, source, destination);
  if (!result && !FlushFileBuffers(to)) {
    result = lastError("sync", destination);
  }
  if (!CloseHandle(to) && !result) {
    result = lastError("close", destination);
  }
  return result;
}

Error ReplaceFile(const std::string& source, const std::string& destination) {
  // Copying is not allowed by these flags, so a move to another volume fails instead of becoming a
  // copy that could stop halfway. Write-through delays the return until the move is on the disk.
  if (!MoveFileExW(win32::Widen(source).c_str(), win32::Widen(destination).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return lastError("rename", destination);
  }
  return {};
}

Error ReadFileBytes(const std::string& path, std::string& bytes) {
  // Sharing for writing lets a file be read that another program still has open to write, provided
  // that program shares reading.
  win32::UniqueHandle file(CreateFileW(win32::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return lastError("open", path);
  }
  bytes.clear();
  char buffer[64 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      return lastError("read", path);
    }
    // A successful read of 0 bytes marks the end of the file.
    if (n == 0) {
      return {};
    }
    bytes.append(buffer, n);
  }
}

Error WriteFileBytes(const std::string& path, std::string_view bytes) {
  // Others may read the file while it is being written, but a second writer is refused.
  win32::UniqueHandle file(CreateFileW(win32::Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return lastError("open", path);
  }
  while (!bytes.empty()) {
    DWORD w = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &w, nullptr) || w == 0) {
      return lastError("write", path);
    }
    bytes.remove_prefix(w);
  }
  return {};
}

}  // namespace u
