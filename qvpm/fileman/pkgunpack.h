// Fetching and unpacking one package archive, named on the servers by its SHA-1.
#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "qvpm/fileman/staging.h"
#include "qvpm/fileman/zipdir.h"
#include "qvpm/u/console.h"

namespace fileman {

// An archive on local disk whose digest matched its name, with what its
// download wrote (the progress dots, the lines of failed sources), to be shown
// when the archive is unpacked.
struct FetchedArchive {
  std::string file;
  std::string digest;
  std::string sha256;  // of the same bytes, for catalogues that name it (sha256_check.h)
  u::Transcript transcript;
};

// Downloads the archive `sha1` from the sources into a temporary file of the
// run's own and checks its digest; a source that serves other bytes shows the
// "download - ok, unpacking" and hash lines and the next source is tried.
// Nothing is written on the way; on failure the download's output is written
// out and no file is left. Errors: that of the list download ("не удалось
// скачать файл"), "не сопадает хэш!" when the last source served other bytes.
u::Error FetchArchive(const std::string& sha1, u::StringList& sources, FetchedArchive& fetched,
                      const std::string& keptFolder = "", std::optional<std::uint64_t> length = std::nullopt);

// No error when the fetched archive has the SHA-256 `expected` or `expected` is
// empty. Otherwise the download's output and the lines of a source that served
// other bytes are written and the error is "не сопадает хэш!"; the file stays
// for the caller to remove.
u::Error CheckFetchedSha256(const FetchedArchive& fetched, const std::string& expected);

// The download of one archive as a piece of work that may run on a thread of
// its own, so that several archives arrive at once.
class FetchJob {
 public:
  virtual ~FetchJob() = default;
  // Any thread, once: downloads the archive and checks its digest as
  // FetchArchive does, on a copy of the source list. Writes nothing to the
  // console (its output goes into the archive's transcript) and never ends the
  // process; gives up once `cancel` is true.
  virtual void run(const std::atomic<bool>& cancel) = 0;
  // The thread that made the job, after run, once: FetchArchive's result. The
  // source that delivered is swapped to the front of `sources` as the list
  // download would have done; on failure the download's output is written.
  virtual u::Error take(u::StringList& sources, FetchedArchive& fetched) = 0;
};

// Sets the download of `sha1` up on the calling thread, where the process may
// end: "Список источников пуст" for an empty list, the temporary file that
// cannot be cleared, a cipher the library cannot make ("Fatal error"). A job
// destroyed before its archive was taken removes the file. With `keptFolder`
// (native), the archive arrives in that folder under its digest and a transfer
// cut by the end of the process is taken up by the next run (kept_transfers.h).
// With `length` (the catalogue's "bytes"), a source that announces or sends
// another length is given up at once.
std::unique_ptr<FetchJob> PrepareArchiveFetch(const std::string& sha1, const u::StringList& sources,
                                              const std::string& keptFolder = "",
                                              std::optional<std::uint64_t> length = std::nullopt);

// Extracts a fetched archive into a staging folder of `destination` (see
// staging.h); nothing is written on the way. On failure the download's lines
// are written out and the error is "не удалось распаковать файл".
u::Error StageFetched(const FetchedArchive& fetched, const std::string& destination, StagedArchive& staged);

// Writes the download's output, "\ndownload - ok, unpacking", the hash line on
// the error stream, moves the staged files below `destination` and ends the
// line with " - ok". The names are the archive's entry names, then their parent
// folders (backslashes, each once). Error: "не удалось распаковать файл" with
// the names moved so far.
UnzipResult CommitFetched(const FetchedArchive& fetched, const StagedArchive& staged, const std::string& destination,
                          bool overwrite);

// StageFetched then CommitFetched. The archive's file stays; the caller removes it.
UnzipResult UnpackFetched(const FetchedArchive& fetched, const std::string& destination, bool overwrite);

// FetchArchive, CheckFetchedSha256 against `sha256` and UnpackFetched in one,
// the temporary file removed on every path.
UnzipResult DownloadAndUnpack(const std::string& sha1, const std::string& sha256, const std::string& destination,
                              u::StringList& sources, bool overwrite);

// Appends to `names` the parent folders of its current elements, in the form
// the Windows build writes ("a/b/c.txt" gives "a\b" and "a"), each once.
void AppendParentFolders(u::StringList& names);

}  // namespace fileman
