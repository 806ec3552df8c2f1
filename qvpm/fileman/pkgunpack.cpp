#include "qvpm/fileman/pkgunpack.h"

#include "qvpm/fileman/download.h"
#include "qvpm/fileman/tempfile.h"

namespace fileman {
namespace {

// Removes the file when the scope ends, whatever the path out.
class RemoveOnExit {
 public:
  explicit RemoveOnExit(std::string path) : path_(std::move(path)) {}
  ~RemoveOnExit() { RemoveQuietly(path_); }
  RemoveOnExit(const RemoveOnExit&) = delete;
  RemoveOnExit& operator=(const RemoveOnExit&) = delete;

 private:
  std::string path_;
};

// The folder part of a Windows path, cleaned: "a\b\c.txt" -> "a\b", "a\b\" ->
// "a\b", "a" -> ".".
std::string windowsDir(std::string path) {
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
    }
  }
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) {
    return ".";
  }
  std::string dir = path.substr(0, slash);
  while (!dir.empty() && dir.back() == '\\') {
    dir.pop_back();
  }
  return dir.empty() ? "\\" : dir;
}

}  // namespace

void AppendParentFolders(u::StringList& names) {
  const std::size_t count = names.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::string dir = windowsDir(names[i]);
    // Each step removes at least one element, so the walk ends.
    while (!dir.empty() && dir != "." && dir != "\\") {
      if (u::IndexOf(names, dir) < 0) {
        names.push_back(dir);
      }
      dir = windowsDir(dir);
    }
  }
}

UnzipResult DownloadAndUnpack(const std::string& sha1, const std::string& destination, u::StringList& sources,
                              bool overwrite) {
  UnzipResult result;
  const std::string temporary = MakeTempFilePath(sha1);
  std::string digest;
  if ((result.error = DownloadFileFromUrlListHashed(temporary, sources, sha1, digest))) {
    RemoveQuietly(temporary);
    return result;
  }
  RemoveOnExit cleanup(temporary);
  u::WriteOut("\ndownload - ok, unpacking");
  u::WriteErr("\nhash: " + digest + "\n");
  if (digest != sha1) {
    result.error = u::Error("не сопадает хэш!");
    return result;
  }
  result = Unzip(temporary, destination, overwrite);
  if (result.error) {
    u::Debug("unzip:", result.error);
    result.error = u::Error("не удалось распаковать файл");
    return result;
  }
  AppendParentFolders(result.names);
  u::WriteOut(" - ok\n");
  return result;
}

}  // namespace fileman
