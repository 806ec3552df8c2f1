/*
 * Carries out the same file layer with the wide Windows calls, passing paths through longForm and
 * turning the thread's last error into an Error. Deleting and preparing to delete first clear the
 * read-only attribute, which would make the system refuse. RemoveTree relies on Examine reporting
 * a junction as a Link, so that RemoveFile removes the junction and its target is left alone.
 * FileOut holds an unshared HANDLE from create to finish, and flushing happens there, file by
 * file, which is why SyncVolumeOf has nothing to do.
 */
#include "common/win32/wide.h"
// after windows.h
#include <cstdio>

#include "qvpm/u/disk.h"

namespace u::disk {
namespace {

// The "\\?\" form of a path: no length limit and no reinterpretation by the
// system. The full path is made first, since that form takes neither "/" nor
// "." nor "..".
std::wstring longForm(const NativePath& path) {
  // A path already in the long form is returned unchanged, so it must be full and use backslashes.
  const std::wstring wide = win32::Widen(path.str());
  if (wide.starts_with(L"\\\\?\\")) {
    return wide;
  }
  // The extra room is for the current folder, which the system puts before a relative path.
  std::wstring full(wide.size() + MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) {
      return wide;  // the call that follows reports the fault
    }
    // On success n leaves out the closing zero, so it is below the buffer's size; otherwise n is
    // the size needed. The call is repeated because the current folder may change between two
    // calls.
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n + 1);
  }
  // A network path takes its own prefix in place of its two backslashes: "\\server\share\x"
  // becomes "\\?\UNC\server\share\x", while "C:\x" becomes "\\?\C:\x".
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

// Reads the thread's last error itself, so it must be called before another system call can
// replace the failing call's code.
Error lastError(const char* op, const NativePath& path) {
  return Error(std::string(op) + " " + path.str() + ": " + win32::ErrorText(GetLastError()));
}

// The second code comes when a folder on the way to the name does not exist.
bool missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Clears the read-only attribute, which keeps a file from being deleted or replaced.
void clearReadOnly(const std::wstring& wide) {
  // Failures are passed over here: the delete that follows reports them, and PrepareToRemove reads
  // the attribute again.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
}

}  // namespace

Error Examine(const NativePath& path, Kind& kind) {
  const DWORD attributes = GetFileAttributesW(longForm(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (missing(GetLastError())) {
      kind = Kind::Missing;
      return {};
    }
    return lastError("stat", path);
  }
  // The reparse attribute is tested first because a junction carries the directory attribute as
  // well; in the other order RemoveTree would descend into its target.
  kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::Link
         : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? Kind::Directory
                                                     : Kind::File;
  return {};
}

Error Stat(const NativePath& path, Status& status) {
  status = Status{};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(longForm(path).c_str(), GetFileExInfoStandard, &data)) {
    return missing(GetLastError()) ? Error() : lastError("stat", path);
  }
  status.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory : Kind::File;
  // The size comes in two 32-bit halves: high 1 and low 0 give 4294967296 bytes. The cast must
  // come before the shift, which would not fit in 32 bits.
  status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // FILETIME counts 100 ns steps since 1601.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // Dividing by 10000000 turns the steps into whole seconds and drops the fraction; the
  // subtraction moves the start from 1601 to 1970, so 11644473601 seconds become 1.
  status.modified = static_cast<std::int64_t>(ticks / 10000000ULL) - 11644473600LL;
  status.mode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  return {};
}

Error OpenStream(const NativePath& path, const char* mode, std::FILE*& file) {
  file = _wfopen(longForm(path).c_str(), win32::Widen(mode).c_str());
  if (file == nullptr) {
    return lastError("open", path);
  }
  return {};
}

Error MakePrivateDir(const NativePath& parent, std::string_view prefix, NativePath& made) {
  // CreateDirectoryW fails on any existing name, folder or link alike.
  for (int attempt = 0; attempt < 100; ++attempt) {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    // The attempt number is mixed in so that a retry gets another name even if the counter has not
    // advanced.
    const unsigned long long mixed = (static_cast<unsigned long long>(counter.QuadPart) * 0x9E3779B97F4A7C15ULL) ^
                                     (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^ attempt;
    char part[24];
    // Keeps the low 48 bits, which are 12 hex digits padded with zeros, so the text and its
    // closing zero fit the buffer.
    std::snprintf(part, sizeof part, "%012llx", mixed & 0xFFFFFFFFFFFFULL);
    const NativePath candidate = parent / (std::string(prefix) + part);
    if (CreateDirectoryW(longForm(candidate).c_str(), nullptr)) {
      made = candidate;
      return {};
    }
    // Only a taken name is worth another attempt; a missing parent or denied access would fail the
    // same way each time.
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return lastError("mkdir", candidate);
    }
  }
  return Error("mkdir " + parent.str() + ": no free name");
}

Error TemporaryFolder(NativePath& folder) {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  if (n == 0 || n > MAX_PATH + 1) {
    return Error("temporary folder: " + win32::ErrorText(GetLastError()));
  }
  std::wstring_view wide(buffer, n);
  // Strips the separator the system puts at the end, but stops at three characters: "C:\Temp\"
  // becomes "C:\Temp", while "C:\" stays, since "C:" alone would mean the drive's current folder.
  while (wide.size() > 3 && wide.back() == L'\\') {
    wide.remove_suffix(1);
  }
  folder = NativePath(win32::Narrow(wide));
  return {};
}

// Opened without sharing: a second open anywhere fails with a sharing violation
// until the handle is closed, which the system does when the process ends. The
// handle is not inheritable (no security attributes), and the file cannot be
// deleted or replaced while it is held.
Hold TryHold(const NativePath& path, std::intptr_t& handle, Error& error) {
  HANDLE file = CreateFileW(longForm(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // These codes mean that another open has the file, which is an ordinary answer, so `error` is
    // left untouched.
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
      return Hold::Held;
    }
    error = Error("open " + path.str() + ": " + win32::ErrorText(code));
    return Hold::Unavailable;
  }
  handle = reinterpret_cast<std::intptr_t>(file);
  return Hold::Taken;
}

void Unhold(std::intptr_t handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

Error MakeDirs(const NativePath& path) {
  // The search below starts at 7, just past "\\?\C:\". For "\\?\C:\a\b" it finds the separator at
  // 8 and creates "\\?\C:\a"; the whole path is left to the call after the loop.
  const std::wstring wide = longForm(path);
  // Each folder from the volume's down; a step that fails (the volume itself,
  // a folder that exists) is judged by the last one.
  for (std::size_t at = wide.find(L'\\', 7); at != std::wstring::npos; at = wide.find(L'\\', at + 1)) {
    CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
  }
  if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return lastError("mkdir", path);
  }
  // "Already exists" is also the answer for a plain file of that name, so the result must be
  // checked to be a folder.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Error("mkdir " + path.str() + ": not a folder");
  }
  return {};
}

Error MakeDir(const NativePath& path) {
  if (!CreateDirectoryW(longForm(path).c_str(), nullptr)) {
    return lastError("mkdir", path);
  }
  return {};
}

Error Rename(const NativePath& from, const NativePath& to) {
  // Without the replace flag an existing target is an error. The write-through flag makes the call
  // wait until the move is on disk, and as copying is not allowed, a move to another volume fails.
  if (!MoveFileExW(longForm(from).c_str(), longForm(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return lastError("rename", from);
  }
  return {};
}

Error RemoveFile(const NativePath& path) {
  const std::wstring wide = longForm(path);
  // Must come before the delete, since DeleteFileW refuses a read-only file.
  clearReadOnly(wide);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // A link to a folder (a junction) is removed as a folder, never entered.
  const bool folderLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!(folderLink ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str())) && !missing(GetLastError())) {
    return lastError("delete", path);
  }
  return {};
}

Error RemoveEmptyDir(const NativePath& path) {
  if (!RemoveDirectoryW(longForm(path).c_str()) && !missing(GetLastError())) {
    return lastError("rmdir", path);
  }
  return {};
}

Error ListDir(const NativePath& path, std::vector<std::string>& names) {
  names.clear();
  WIN32_FIND_DATAW found;
  // The long form is taken as it stands: a folder given with its separator at
  // the end must not become "dir\\*", which names nothing.
  std::wstring pattern = longForm(path);
  while (pattern.size() > 4 && pattern.back() == L'\\') {
    pattern.pop_back();
  }
  HANDLE search = FindFirstFileW((pattern + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return lastError("list", path);
  }
  // FindFirstFileW has already delivered the first entry, so the body runs before the next one is
  // asked for.
  do {
    const std::wstring_view name(found.cFileName);
    if (name != L"." && name != L"..") {
      names.push_back(win32::Narrow(name));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return {};
}

Error RemoveTree(const NativePath& path) {
  Kind kind = Kind::Missing;
  if (Error e = Examine(path, kind)) {
    return e;
  }
  if (kind != Kind::Directory) {
    return kind == Kind::Missing ? Error() : RemoveFile(path);
  }
  // ListDir has closed its search by the time it returns, so no open handle of ours keeps the
  // folder from being removed below.
  std::vector<std::string> names;
  if (Error e = ListDir(path, names)) {
    return e;
  }
  for (const std::string& name : names) {
    if (Error e = RemoveTree(path / name)) {
      return e;
    }
  }
  // A folder can carry the read-only attribute too, and RemoveDirectoryW refuses it then.
  clearReadOnly(longForm(path));
  return RemoveEmptyDir(path);
}

Error PrepareToRemove(const NativePath& path) {
  const std::wstring wide = longForm(path);
  clearReadOnly(wide);
  // Read again because clearReadOnly does not say whether it succeeded. A missing file passes, as
  // there is nothing left to clear.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    return Error("attributes " + path.str() + ": the file stays read-only");
  }
  return {};
}

Error SetMode(const NativePath& path, std::uint32_t mode) {
  // Only the owner's write bit counts: 0644 has it and returns here, while 0444 goes on to set the
  // attribute.
  if (mode & 0200) {
    return {};  // a file just written is writable already
  }
  const std::wstring wide = longForm(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY)) {
    return lastError("attributes", path);
  }
  return {};
}

// Nothing is left to flush only if the files were finished with `sync` set.
Error SyncVolumeOf(const NativePath&) { return {}; }

bool SyncsEachFile() { return true; }

FileOut::~FileOut() {
  // -1 is also the value of INVALID_HANDLE_VALUE; finish puts it back, so a finished file is not
  // closed twice.
  if (handle_ != -1) {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
  }
}

Error FileOut::create(const NativePath& path) {
  // Kept for the error texts of write and finish, and because finish sets the mode by path.
  path_ = path;
  HANDLE file =
      CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return lastError("open", path);
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return {};
}

Error FileOut::write(const char* data, std::size_t size) {
  while (size > 0) {
    // WriteFile takes a 32-bit count, so larger data goes in pieces of at most 1 GiB: 3 GiB take
    // at least three calls.
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data, chunk, &written, nullptr) || written == 0) {
      return lastError("write", path_);
    }
    data += written;
    size -= written;
  }
  return {};
}

Error FileOut::finish(std::optional<std::int64_t> modified, std::optional<std::uint32_t> mode, bool sync) {
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  // Given up before any step can fail; from here on this function alone closes the handle.
  handle_ = -1;
  Error result;
  if (modified) {
    // FILETIME counts 100 ns steps since 1601.
    const std::uint64_t ticks = static_cast<std::uint64_t>(*modified + 11644473600LL) * 10000000ULL;
    // The reverse of Stat's conversion, split into two 32-bit halves: a time of 0 gives
    // 116444736000000000 steps.
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // Sets the access and write times and leaves the creation time alone. It follows the last
    // write, which would move the time, and precedes the flush.
    if (!SetFileTime(file, nullptr, &time, &time)) {
      result = lastError("chtimes", path_);
    }
  }
  if (!result && sync && !FlushFileBuffers(file)) {
    result = lastError("sync", path_);
  }
  // The handle is closed even after a failed step, but the first error is the one returned.
  if (!CloseHandle(file) && !result) {
    result = lastError("close", path_);
  }
  // SetMode works on a path, not a handle, so it can wait until the file is closed; after an
  // earlier error the mode is left alone.
  if (!result && mode) {
    result = SetMode(path_, *mode);
  }
  return result;
}

}  // namespace u::disk
