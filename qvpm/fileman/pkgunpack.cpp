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
    // A source that serves other bytes says so as a single source would, then
    // the next source is tried.
    e = DownloadVerifiedFromUrlList(fetched.file, sources, sha1, fetched.digest, [](const std::string& digest) {
      u::WriteOut("\ndownload - ok, unpacking");
      u::WriteErr("\nhash: " + digest + "\n");
    });
    fetched.transcript = recording.take();
  }
  if (e) {
    fetched.transcript.replay();
    RemoveQuietly(fetched.file);
  }
  return e;
}

u::Error StageFetched(const FetchedArchive& fetched, const std::string& destination, StagedArchive& staged) {
  if (u::Error e = StageArchive(fetched.file, destination, fetched.digest, staged)) {
    writeUnpackingLines(fetched);
    u::Debug("unzip:", e);
    return u::Error("не удалось распаковать файл");
  }
  return {};
}

UnzipResult CommitFetched(const FetchedArchive& fetched, const StagedArchive& staged, const std::string& destination,
                          bool overwrite) {
  writeUnpackingLines(fetched);
  UnzipResult result = CommitStaged(staged, destination, overwrite);
  if (result.error) {
    u::Debug("unzip:", result.error);
    result.error = u::Error("не удалось распаковать файл");
    return result;
  }
  AppendParentFolders(result.names);
  u::WriteOut(" - ok\n");
  return result;
}

UnzipResult UnpackFetched(const FetchedArchive& fetched, const std::string& destination, bool overwrite) {
  StagedArchive staged;
  if (u::Error e = StageFetched(fetched, destination, staged)) {
    return {{}, e};
  }
  return CommitFetched(fetched, staged, destination, overwrite);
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
