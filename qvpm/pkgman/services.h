// What installation, removal and registration work with: the start-up state,
// the deferred actions and the system calls, which tests replace with fakes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "qvpm/fileman/pkgunpack.h"
#include "qvpm/pkgman/deferred.h"
#include "qvpm/pkgman/hooks.h"
#include "qvpm/pkgman/state.h"
#include "qvpm/sysinfo/processes.h"
#include "qvpm/vxutils/external.h"

namespace pkgman {

// Archives of parts in steps, so that every new archive is on disk, checked and
// extracted before anything old is removed.
class ArchiveStore {
 public:
  virtual ~ArchiveStore() = default;
  // Downloads the archive named `sha1` from the sources into a local file whose
  // digest was checked, keeping the download's output for the unpacking.
  // Errors: the download's, "не сопадает хэш!" (their output already written).
  virtual u::Error fetch(const std::string& sha1, u::StringList& sources, fileman::FetchedArchive& fetched) = 0;
  // The same download as a job that may run on another thread (see
  // fileman::FetchJob); set up here, on the calling thread.
  virtual std::unique_ptr<fileman::FetchJob> prepareFetch(const std::string& sha1, const u::StringList& sources) = 0;
  // Says which archives the run will fetch next, in that order, so that a
  // store may fetch them ahead. Nothing by default.
  virtual void expect(const std::vector<std::string>& sha1s) { (void)sha1s; }
  // Removes what a killed run left in the staging folder of `destination`.
  virtual void clearStaging(const std::string& destination) = 0;
  // Extracts a fetched archive into a staging folder of `destination`. Error:
  // "не удалось распаковать файл" (the download's lines written).
  virtual u::Error stage(const fileman::FetchedArchive& fetched, const std::string& destination,
                         fileman::StagedArchive& staged) = 0;
  // Shows the download's output and moves the staged files into `destination`;
  // names with their parent folders.
  virtual fileman::UnzipResult commit(const fileman::FetchedArchive& fetched, const fileman::StagedArchive& staged,
                                      const std::string& destination, bool overwrite) = 0;
  // Forgets a fetched archive (removes its file) or a staged folder.
  virtual void discard(const fileman::FetchedArchive& fetched) = 0;
  virtual void discardStaged(const fileman::StagedArchive& staged) = 0;
};

ArchiveStore& SystemArchives();

struct Services {
  State& state;
  DeferredService& deferred;
  vxutils::ProcessRunner& runner;
  CommandSystem& commands;
  ArchiveStore& archives;
  sysinfo::ProcessApi& processes;
};

// The real system around a state and a deferred queue.
Services SystemServices(State& state, DeferredService& deferred);

}  // namespace pkgman
