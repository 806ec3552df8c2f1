// The file-system calls of the INI library and the packages above it.
//
// Paths inside the package manager are Windows paths with backslashes on every
// platform; NativePath turns one into the form the platform's calls take (on
// Linux the backslashes become slashes). Every function here takes the
// package manager's form.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"

namespace uini::fsys {

std::string NativePath(std::string_view path);
// The package manager's form of a path the platform gave (slashes become backslashes natively).
std::string FromNativePath(std::string_view path);

// Reads a whole file. An open failure leaves `bytes` empty and sets openError;
// a failure while reading keeps what was read and sets readError.
struct ReadOutcome {
  u::Error openError;
  u::Error readError;
};
ReadOutcome ReadWhole(const std::string& path, std::string& bytes);
// Reads a file in pieces of at most 64 KiB, handing each to `take` in order;
// the same outcome as ReadWhole. For files parsed as they stream in.
ReadOutcome ReadChunks(const std::string& path, const std::function<void(std::string_view)>& take);

// Replaces the file with `bytes` so that it holds either the old or the new
// content: a temporary file in the same folder is written, flushed to disk and
// renamed over the old one. Any failure is returned and the old file stays.
u::Error WriteAtomic(const std::string& path, std::string_view bytes);

// The temporary file WriteAtomic writes first: "<path>.tmp<pid>_<counter>".
std::string TemporaryNameFor(const std::string& path, unsigned long pid, unsigned counter);
// True for a file name of that form.
bool IsAtomicTemporary(std::string_view fileName);
// Deletes the temporary files of that form in `folder` (not below it): what a
// run ended during a write left behind. Only while no other writer works there.
// Failures are ignored; the number deleted is returned.
int RemoveLeftoverTemporaries(const std::string& folder);

// Creates a folder and its parents; an existing folder is no error.
u::Error MakeDirs(const std::string& path);

// Deletes a file; failures are ignored.
void RemoveQuiet(const std::string& path);

enum class Kind { Missing, File, Directory };
// What is at the path; errors other than "does not exist" are returned.
u::Error Examine(const std::string& path, Kind& kind);

}  // namespace uini::fsys
