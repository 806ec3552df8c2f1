// Temporary files of the package: a folder of the run's own in the user's
// temporary directory ("qvtmp-" and a random part), created fresh and private
// to the user on first use and removed with everything in it when the process
// ends (also through Quit); what a killed run left is removed by a later run.
// Another run, or another user, never sees or
// replaces what this run fetched.
#pragma once
#include <string>

namespace fileman {

// The path of a fresh file `name` in the run's folder, or the folder itself for
// an empty name. An old file of that name is removed; when it cannot be, writes
// "Ошибка: временный файл уже существует:  <path>" to standard error and ends
// the process with exit code 1; so does a folder that cannot be made.
std::string MakeTempFilePath(const std::string& name);

// Removes the folders of earlier runs (in the user's temporary directory) whose
// runs have ended: only folders that carry the mark, and only when their run's
// lock can be taken. Failures are left for a later run.
void ClearDeadRunFolders();

// Removes a file, ignoring every error (a missing file included).
void RemoveQuietly(const std::string& path);

}  // namespace fileman
