/*
 * Implements the file calls with the Win32 API, widening each path just before it is used.
 * ReadWhole is ReadChunks with a callback that appends, so both report errors alike. WriteAtomic
 * writes, flushes and closes a temporary file and then moves it over the target; the first failure
 * is the one returned, and the temporary file is then deleted.
 */
#include <atomic>

#include "common/win32/wide.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace uini::fsys {
namespace {

// Call it directly after the failed function, since a further API call may replace the thread's
// error code.
u::Error lastError(const std::string& op, const std::string& path) {
  return u::Error(op + " " + path + ": " + win32::ErrorText(GetLastError()));
}

u::Error writeAll(HANDLE file, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so large content goes out in pieces of at most 1 GiB: 2.5
    // GiB needs at least three calls.
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // A successful call that wrote nothing also ends the loop, which would otherwise never finish.
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
      return lastError("write", path);
    }
    bytes.remove_prefix(written);
  }
  return {};
}

std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return TemporaryNameFor(path, static_cast<unsigned long>(GetCurrentProcessId()), counter++);
}

}  // namespace

// The package manager's paths are already in Windows form, so both conversions are plain copies.
std::string NativePath(std::string_view path) { return std::string(path); }
std::string FromNativePath(std::string_view path) { return std::string(path); }

ReadOutcome ReadChunks(const std::string& path, const std::function<void(std::string_view)>& take) {
  ReadOutcome outcome;
  // Others may read or write the file meanwhile, but deletion is not shared: replacing or deleting
  // it fails while this handle is open.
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
    // Success with zero bytes is how ReadFile reports the end of the file.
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

u::Error WriteAtomic(const std::string& path, std::string_view bytes) {
  const std::string temp = temporaryName(path);
  const std::wstring wideTemp = win32::Widen(temp);
  // CREATE_NEW fails when the name exists, and the share mode of 0 keeps others out while the file
  // is being written.
  HANDLE file = CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return lastError("open", temp);
  }
  u::Error result = writeAll(file, bytes, temp);
  if (!result && !FlushFileBuffers(file)) {
    result = lastError("sync", temp);
  }
  // The handle must be closed before the move and the delete below, because it was opened without
  // sharing.
  if (!CloseHandle(file) && !result) {
    result = lastError("close", temp);
  }
  // Without MOVEFILE_REPLACE_EXISTING the move would fail on an existing target;
  // MOVEFILE_WRITE_THROUGH makes the call wait until the move is on disk.
  if (!result && !MoveFileExW(wideTemp.c_str(), win32::Widen(path).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    result = lastError("rename", path);
  }
  if (result) {
    DeleteFileW(wideTemp.c_str());
  }
  return result;
}

u::Error MakeDirs(const std::string& path) {
  for (const std::string& part : winpath::FolderChain(path)) {
    if (!CreateDirectoryW(win32::Widen(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return lastError("mkdir", part);
    }
  }
  // A plain file of the same name also gives ERROR_ALREADY_EXISTS, so the attributes decide
  // whether a folder is really there.
  const DWORD attributes = GetFileAttributesW(win32::Widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return u::Error("mkdir " + path + ": not a folder");
  }
  return {};
}

void RemoveQuiet(const std::string& path) { DeleteFileW(win32::Widen(path).c_str()); }

u::Error Examine(const std::string& path, Kind& kind) {
  const DWORD attributes = GetFileAttributesW(win32::Widen(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory : Kind::File;
    return {};
  }
  const DWORD code = GetLastError();
  // The second code covers a missing parent folder. On other errors kind is left unchanged.
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
    kind = Kind::Missing;
    return {};
  }
  return lastError("stat", path);
}

}  // namespace uini::fsys
