// The archives of one package's changed parts, fetched and staged before
// anything installed is touched, committed part by part in their turn.
#pragma once
#include <map>
#include <string>

#include "qvpm/pkgman/services.h"
#include "qvpm/u/quit.h"

namespace pkgman {

// Whatever is left (fetched files, staged folders) is removed when the install
// ends, also when the process quits on the way (a declined question, a fatal
// error).
class PreparedArchives {
 public:
  explicit PreparedArchives(ArchiveStore& store);
  ~PreparedArchives();
  PreparedArchives(const PreparedArchives&) = delete;
  PreparedArchives& operator=(const PreparedArchives&) = delete;

  // Downloads and checks the archive `sha1` once, and its SHA-256 when
  // `sha256` is given. Errors: those of ArchiveStore::fetch and CheckFetchedSha256.
  u::Error fetch(const std::string& sha1, const std::string& sha256, u::StringList& sources);
  // Extracts the fetched archive `sha1` into the staging folder of
  // `destination`; a staging folder a killed run left there goes first.
  // Error: "не удалось распаковать файл" (the download's lines written).
  u::Error stage(const std::string& sha1, const std::string& destination);
  // Moves the staged files of `sha1` into `destination`, showing the part's
  // download and unpack lines. Errors as ArchiveStore::commit.
  fileman::UnzipResult commit(const std::string& sha1, const std::string& destination, bool overwrite);

 private:
  void discardAll();

  ArchiveStore& store_;
  std::map<std::string, fileman::FetchedArchive> files_;  // by digest
  std::map<std::string, fileman::StagedArchive> staged_;  // by digest and destination
  std::map<std::string, bool> cleared_;                   // staging folders cleared in this run
  u::ExitCleanup atQuit_;
};

}  // namespace pkgman
