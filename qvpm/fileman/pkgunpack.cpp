#include "qvpm/fileman/pkgunpack.h"

#include "qvpm/fileman/download.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/uini/winpath.h"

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

}  // namespace

void AppendParentFolders(u::StringList& names) {
  const std::size_t count = names.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The folder as Windows' directory-of-path gives it: cleaned, so "x/./y.txt"
    // gives "x". Each step removes at least one element, so the walk ends.
    std::string dir = uini::winpath::Dir(names[i]);
    while (!dir.empty() && dir != "." && dir != "\\" && dir != "..") {
      if (u::IndexOf(names, dir) < 0) {
        names.push_back(dir);
      }
      dir = uini::winpath::Dir(dir);
    }
  }
}

namespace {

// What a successful download shows before its archive is unpacked.
void writeUnpackingLines(const FetchedArchive& fetched) {
  fetched.transcript.replay();
  u::WriteOut("\ndownload - ok, unpacking");
  u::WriteErr("\nhash: " + fetched.digest + "\n");
}

}  // namespace

u::Error FetchArchive(const std::string& sha1, u::StringList& sources, FetchedArchive& fetched) {
  fetched.file = MakeTempFilePath(sha1);
  u::Error e;
  {
    u::OutputRecording recording;
    e = DownloadFileFromUrlListHashed(fetched.file, sources, sha1, fetched.digest);
    fetched.transcript = recording.take();
  }
  if (e) {
    fetched.transcript.replay();
    RemoveQuietly(fetched.file);
    return e;
  }
  if (fetched.digest != sha1) {
    writeUnpackingLines(fetched);
    RemoveQuietly(fetched.file);
    return u::Error("не сопадает хэш!");
  }
  return {};
}

UnzipResult UnpackFetched(const FetchedArchive& fetched, const std::string& destination, bool overwrite) {
  writeUnpackingLines(fetched);
  UnzipResult result = Unzip(fetched.file, destination, overwrite);
  if (result.error) {
    u::Debug("unzip:", result.error);
    result.error = u::Error("не удалось распаковать файл");
    return result;
  }
  AppendParentFolders(result.names);
  u::WriteOut(" - ok\n");
  return result;
}

UnzipResult DownloadAndUnpack(const std::string& sha1, const std::string& destination, u::StringList& sources,
                              bool overwrite) {
  FetchedArchive fetched;
  if (u::Error e = FetchArchive(sha1, sources, fetched)) {
    return {{}, e};
  }
  RemoveOnExit cleanup(fetched.file);
  return UnpackFetched(fetched, destination, overwrite);
}

}  // namespace fileman
