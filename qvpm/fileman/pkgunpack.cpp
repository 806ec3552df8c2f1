#include "qvpm/fileman/pkgunpack.h"

#include <unordered_set>

#include "qvpm/fileman/crypt.h"
#include "qvpm/fileman/download.h"
#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/sha256_check.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/u/disk.h"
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
  // Names already listed, looked up by hash: a package of tens of thousands of
  // files made the linear look-up the longest step of its installation.
  std::unordered_set<std::string> listed(names.begin(), names.end());
  const std::size_t count = names.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The folder as Windows' directory-of-path gives it: cleaned, so "x/./y.txt"
    // gives "x". Each step removes at least one element, so the walk ends.
    std::string dir = uini::winpath::Dir(names[i]);
    while (!dir.empty() && dir != "." && dir != "\\" && dir != "..") {
      if (listed.insert(dir).second) {
        names.push_back(dir);
      }
      dir = uini::winpath::Dir(dir);
    }
  }
}

namespace {

// What a successful download shows before its archive is unpacked.
void writeUnpackingLines(const FetchedArchive& fetched) {
  fetched.transcript.replay(u::Console());
  u::WriteOut("\ndownload - ok, unpacking");
  u::WriteErr("\nhash: " + fetched.digest + "\n");
}

}  // namespace

namespace {

// Only a digest names a kept file: nothing else can reach outside the folder.
bool IsSha1Name(const std::string& name) {
  return name.size() == 40 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class ArchiveFetch final : public FetchJob {
 public:
  ArchiveFetch(const std::string& sha1, const u::StringList& sources, const std::string& keptFolder,
               std::optional<std::uint64_t> length)
      : sha1_(sha1), sources_(sources), length_(length) {
    if (sources_.empty()) {
      u::Fatal("Список источников пуст");
    }
    CheckKeystream();
    keep_ = !keptFolder.empty() && IsSha1Name(sha1) && !u::disk::MakeDirs(u::NativePath(keptFolder));
    fetched_.file = keep_ ? (u::NativePath(keptFolder) / sha1).str() : MakeTempFilePath(sha1);
  }
  ~ArchiveFetch() override {
    if (!taken_) {
      RemoveQuietly(fetched_.file);
    }
  }

  // What the download writes goes into the archive's transcript, written when
  // the archive's turn comes (never, when the run quits first).
  void run(const std::atomic<bool>& cancel) override {
    u::Transcript& out = fetched_.transcript;
    // A source that serves other bytes says so as a single source would, then
    // the next source is tried.
    error_ = DownloadVerifiedFromUrlList(
        fetched_.file, sources_, sha1_, fetched_.digest, fetched_.sha256,
        [&out](const std::string& digest) {
          out.write(false, "\ndownload - ok, unpacking");
          out.write(true, "\nhash: " + digest + "\n");
        },
        out, &cancel, length_, keep_);
  }

  u::Error take(u::StringList& sources, FetchedArchive& fetched) override {
    if (error_) {
      fetched_.transcript.replay(u::Console());
      RemoveQuietly(fetched_.file);
      return error_;
    }
    MoveSourceToFront(sources, sources_.front());
    fetched = std::move(fetched_);
    taken_ = true;
    return {};
  }

 private:
  std::string sha1_;
  u::StringList sources_;  // the job's own copy, reordered by its download
  FetchedArchive fetched_;
  u::Error error_{"не удалось скачать файл"};  // until a run says otherwise
  bool taken_ = false;
  bool keep_ = false;  // the archive arrives in the kept folder
  std::optional<std::uint64_t> length_;
};

}  // namespace

std::unique_ptr<FetchJob> PrepareArchiveFetch(const std::string& sha1, const u::StringList& sources,
                                              const std::string& keptFolder, std::optional<std::uint64_t> length) {
  return std::make_unique<ArchiveFetch>(sha1, sources, keptFolder, length);
}

u::Error FetchArchive(const std::string& sha1, u::StringList& sources, FetchedArchive& fetched,
                      const std::string& keptFolder, std::optional<std::uint64_t> length) {
  const std::unique_ptr<FetchJob> job = PrepareArchiveFetch(sha1, sources, keptFolder, length);
  const std::atomic<bool> never{false};
  job->run(never);
  return job->take(sources, fetched);
}

u::Error CheckFetchedSha256(const FetchedArchive& fetched, const std::string& expected) {
  // Success writes nothing, because CommitFetched() writes the same lines later; writing them here
  // too would show them twice.
  u::Error e = CheckSha256(fetched.sha256, expected);
  if (e) {
    writeUnpackingLines(fetched);
  }
  return e;
}

u::Error StageFetched(const FetchedArchive& fetched, const std::string& destination, StagedArchive& staged) {
  if (u::Error e = StageArchive(fetched.file, destination, fetched.digest, staged)) {
    writeUnpackingLines(fetched);
    // The precise cause goes only to the debug output; the caller gets the general message.
    u::Debug("unzip:", e);
    return u::Error("не удалось распаковать файл");
  }
  return {};
}

UnzipResult CommitFetched(const FetchedArchive& fetched, const StagedArchive& staged, const std::string& destination,
                          bool overwrite) {
  writeUnpackingLines(fetched);
  UnzipResult result = CommitStaged(staged, destination, overwrite);
  // On failure the names moved so far are returned as they are, without parent folders.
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
    return {{}, e, {}};
  }
  return CommitFetched(fetched, staged, destination, overwrite);
}

UnzipResult DownloadAndUnpack(const std::string& sha1, const std::string& sha256, const std::string& destination,
                              u::StringList& sources, bool overwrite) {
  FetchedArchive fetched;
  if (u::Error e = FetchArchive(sha1, sources, fetched)) {
    return {{}, e, {}};
  }
  RemoveOnExit cleanup(fetched.file);
  if (u::Error e = CheckFetchedSha256(fetched, sha256)) {
    return {{}, e, {}};
  }
  return UnpackFetched(fetched, destination, overwrite);
}

}  // namespace fileman
