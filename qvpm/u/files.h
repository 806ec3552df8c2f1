// Files and time, as the package manager's utilities use them.
#pragma once
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"

// <windows.h> maps CopyFile and ReplaceFile to their W forms; ours keep their names.
#ifdef CopyFile
#undef CopyFile
#endif
#ifdef ReplaceFile
#undef ReplaceFile
#endif

namespace u {

// Sleeps for the given number of milliseconds.
void Delay(int milliseconds);

// False only when the path does not exist; directories and paths that cannot be
// examined for other reasons (access denied, invalid name) count as existing.
bool FileExists(const std::string& path);

// Copies source's bytes over destination (created or truncated, mode 0666) and
// syncs it. Returns the first error of: opening either file, the copy, the sync,
// closing the destination. A half-written destination is left in place.
Error CopyFile(const std::string& source, const std::string& destination);

// Renames `source` over `destination` in one step: the destination holds its
// old content or the new one, never nothing. Fails (and changes nothing) while
// Windows keeps the destination open, e.g. a program that still runs. Natively
// the new file takes the old one's permission bits.
Error ReplaceFile(const std::string& source, const std::string& destination);

// The whole content of a file; error "open <path>: <reason>" or "read ...".
Error ReadFileBytes(const std::string& path, std::string& bytes);

// Creates or truncates the file (mode 0666) and writes the bytes; the file is
// closed in every case.
Error WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace u
