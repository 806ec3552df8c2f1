// A catalogue that has not changed is not downloaded again. The update
// remembers, in the "_meta" section of the local repository, what it last
// accepted: the source it came from ("repo_source"), the source list of that
// run ("repo_sources"), the answer's validators ("repo_etag",
// "repo_last_modified") and the SHA-1 of "main.repo" as written ("repo_sha1").
// The next update sends the validators to that source only when nothing is in
// doubt: the same source list, a "main.repo" whose digest is still the
// remembered one (it was verified when it came), at least one validator. A 304
// answer then keeps "main.repo" and the update goes on as after a download;
// anything else is a full download. While such a request is out, the kept
// "main.repo" is already being loaded on a thread of its own.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "qvpm/fileman/http.h"
#include "qvpm/fileman/resume.h"
#include "qvpm/pkgman/repo.h"
#include "qvpm/pkgman/repo_load_ahead.h"

namespace pkgman {

class CatalogueRefresh {
 public:
  // What `local` remembers, checked against the run's source list and the
  // "main.repo" at `mainRepoPath` (read only when validators are remembered).
  CatalogueRefresh(const Repository& local, const u::StringList& sources, const std::string& mainRepoPath);

  // The validators to send to `source`; none when anything is in doubt.
  fileman::HttpRequest requestFor(const std::string& source) const;

  // After a 304: the kept "main.repo", loaded as RepoLoad loads it.
  Repository keptCatalogue();
  // Waits until the kept catalogue's load has ended; what it wrote still shows
  // only when the catalogue is taken.
  void waitForKept() {
    if (keptLoad_) {
      keptLoad_->wait();
    }
  }
  // A catalogue arrived whole: the kept one will not be needed.
  void dropKept() { keptLoad_.reset(); }

  // The catalogue of `bytes` came from `source` with these validators.
  void accepted(const std::string& source, const std::string& etag, const std::string& lastModified,
                std::string_view bytes);

  // Puts what was accepted into the local repository's "_meta"; false when
  // nothing changed (after a 304, or when nothing was accepted).
  bool rememberIn(Repository& local) const;

 private:
  u::StringList sources_;
  std::string source_, etag_, lastModified_;  // remembered, or usable
  bool usable_ = false;
  bool changed_ = false;
  std::string acceptedSha1_;
  std::string mainRepoPath_;
  std::unique_ptr<RepoLoadAhead> keptLoad_;  // while validators may be sent
};

// The catalogue downloads of one update: each source once, a transfer that
// broke after bringing bytes once more from the same source; the next source
// continues what a broken one left (resume.h).
class CatalogueFetch {
 public:
  // `refresh` may be null: every download is then a full one.
  CatalogueFetch(const std::string& temporary, CatalogueRefresh* refresh);

  // Fetches source + "/repo" into the temporary file. `notModified` when the
  // source answered 304 to the validators (one progress dot, nothing written).
  // Errors as the download of one file gives them.
  u::Error from(const std::string& source, bool& notModified);

  // The downloaded catalogue passed its checks and is being written.
  void accepted(const std::string& source, std::string_view bytes);

 private:
  fileman::ResumableFile file_;
  CatalogueRefresh* refresh_;
};

}  // namespace pkgman
