// Temporary files of the package: the folder "qvtmp" in the user's temporary
// directory. Callers remove the files they asked for.
#pragma once
#include <string>

namespace fileman {

// The path of a fresh file `name` in the temporary folder (created if missing),
// or the folder itself for an empty name. An old file of that name is removed;
// when it cannot be, writes "Ошибка: временный файл уже существует:  <path>"
// to standard error and ends the process with exit code 1.
std::string MakeTempFilePath(const std::string& name);

// Removes a file, ignoring every error (a missing file included).
void RemoveQuietly(const std::string& path);

}  // namespace fileman
