// The package manager's one file layer: every rule about touching files lives
// here once. A host path (Windows form, as the host's files and repositories
// store it) and a native path (what the platform's calls take) are distinct
// types, converted only here. On Windows every call uses the "\\?\" form, so a
// path of any length works, and nothing walks folders through std::filesystem
// (whose Windows runtime loops on long paths).
//
// Every function returns an error value that says which step failed on which
// path; no write counts as done until its data, times, sync and close have all
// succeeded.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qvpm/u/errors.h"

namespace u {

// UTF-8 with the platform's separators, ready for the platform's calls.
class NativePath {
 public:
  NativePath() = default;
  explicit NativePath(std::string text) : text_(std::move(text)) {}
  const std::string& str() const { return text_; }
  bool empty() const { return text_.empty(); }
  // `name` joined with the platform's separator (it may hold several elements).
  NativePath operator/(std::string_view name) const;
  // The folder holding this path (empty for a bare name).
  NativePath parent() const;
  // The last element.
  std::string_view name() const;
  bool operator==(const NativePath&) const = default;

 private:
  std::string text_;
};

// A path as the host tree's files store it: backslashes on every platform.
class HostPath {
 public:
  HostPath() = default;
  explicit HostPath(std::string text) : text_(std::move(text)) {}
  const std::string& str() const { return text_; }
  NativePath native() const;
  static HostPath FromNative(const NativePath& path);

 private:
  std::string text_;
};

namespace disk {

enum class Kind { Missing, File, Directory, Link };

// What is at the path, links not followed; errors other than "missing".
[[nodiscard]] Error Examine(const NativePath& path, Kind& kind);

// What a path names, links followed: its kind (never Link), size in bytes,
// modification time (seconds since 1970, UTC) and permission bits (on Windows
// 0444 or 0666 by the read-only attribute). A missing path is Kind::Missing.
struct Status {
  Kind kind = Kind::Missing;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::uint32_t mode = 0;
};
[[nodiscard]] Error Stat(const NativePath& path, Status& status);

// Opens a C stream with an fopen mode ("rb", "wb", "ab"); a created file has
// mode 0666 less the umask. The caller closes it. Error "open <path>: <reason>".
[[nodiscard]] Error OpenStream(const NativePath& path, const char* mode, std::FILE*& file);

// Makes a new folder in `parent` named `prefix` and a random part, readable
// only by the user (natively mode 0700; on Windows the parent's access rights),
// never an existing folder or link.
[[nodiscard]] Error MakePrivateDir(const NativePath& parent, std::string_view prefix, NativePath& made);

// The user's folder for temporary files.
[[nodiscard]] Error TemporaryFolder(NativePath& folder);

// An exclusive hold on a file (created when missing), refused while another
// process or another open of it holds it; dropped by Unhold or when the
// process ends in any way, never inherited by programs the process starts.
enum class Hold {
  Taken,       // `handle` holds it now
  Held,        // another holder has it
  Unavailable  // the file could not be opened or locked (`error` set)
};
[[nodiscard]] Hold TryHold(const NativePath& path, std::intptr_t& handle, Error& error);
void Unhold(std::intptr_t handle);

// A folder and its parents; an existing folder is no error.
[[nodiscard]] Error MakeDirs(const NativePath& path);

// A new folder; an existing name of any kind is an error.
[[nodiscard]] Error MakeDir(const NativePath& path);

// Renames within one volume, replacing a file at `to`. Error "rename <from>: <reason>".
[[nodiscard]] Error Rename(const NativePath& from, const NativePath& to);

// Deletes a file or link (a Windows read-only attribute is cleared first); a
// missing file is no error.
[[nodiscard]] Error RemoveFile(const NativePath& path);

// Deletes a folder that is empty; a missing one is no error.
[[nodiscard]] Error RemoveEmptyDir(const NativePath& path);

// Deletes a folder with everything below it, never following a link or
// junction (the link itself goes). A missing folder is no error. Bounded: each
// step removes an entry or fails.
[[nodiscard]] Error RemoveTree(const NativePath& path);

// The names in a folder ("." and ".." left out).
[[nodiscard]] Error ListDir(const NativePath& path, std::vector<std::string>& names);

// Makes the file ready to be moved or deleted: on Windows clears its
// read-only attribute; natively checks that its folder lets it go.
[[nodiscard]] Error PrepareToRemove(const NativePath& path);

// Sets permission bits: natively the low nine bits; on Windows only whether
// the owner may write (the read-only attribute).
[[nodiscard]] Error SetMode(const NativePath& path, std::uint32_t mode);

// Flushes to the disk what was written below `path`'s volume (natively one
// sync of that file system; on Windows each file was flushed as it closed).
[[nodiscard]] Error SyncVolumeOf(const NativePath& path);

// True when files are flushed one by one as they close (Windows).
bool SyncsEachFile();

// A file being written. The steps in order: create, write (any times),
// finish; the file is whole on disk only when finish succeeded. Destroyed
// unfinished, it is closed and left for the caller to remove.
class FileOut {
 public:
  FileOut() = default;
  ~FileOut();
  FileOut(const FileOut&) = delete;
  FileOut& operator=(const FileOut&) = delete;

  // Creates or truncates the file (mode 0666 less the umask).
  [[nodiscard]] Error create(const NativePath& path);
  // Writes all of `size` bytes or fails (a full disk included).
  [[nodiscard]] Error write(const char* data, std::size_t size);
  // Sets the modification time (seconds since 1970, UTC) when given, the mode
  // bits when given, syncs the data when `sync`, and closes; every step checked.
  [[nodiscard]] Error finish(std::optional<std::int64_t> modified, std::optional<std::uint32_t> mode, bool sync);

 private:
  NativePath path_;
  std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
};

}  // namespace disk
}  // namespace u
