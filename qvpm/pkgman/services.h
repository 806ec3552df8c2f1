// What installation, removal and registration work with: the start-up state,
// the deferred actions and the system calls, which tests replace with fakes.
#pragma once
#include <string>

#include "qvpm/fileman/pkgunpack.h"
#include "qvpm/pkgman/deferred.h"
#include "qvpm/pkgman/hooks.h"
#include "qvpm/pkgman/state.h"
#include "qvpm/sysinfo/processes.h"
#include "qvpm/vxutils/external.h"

namespace pkgman {

// Archives of parts in two steps, so that every new archive is on disk and
// checked before anything old is removed.
class ArchiveStore {
 public:
  virtual ~ArchiveStore() = default;
  // Downloads the archive named `sha1` from the sources into a local file whose
  // digest was checked, keeping the download's output for the unpacking.
  // Errors: the download's, "не сопадает хэш!" (their output already written).
  virtual u::Error fetch(const std::string& sha1, u::StringList& sources, fileman::FetchedArchive& fetched) = 0;
  // Shows the download's output and unpacks the archive below `destination`;
  // names with their parent folders.
  virtual fileman::UnzipResult unpack(const fileman::FetchedArchive& fetched, const std::string& destination,
                                      bool overwrite) = 0;
  // Forgets a fetched archive (removes its file).
  virtual void discard(const fileman::FetchedArchive& fetched) = 0;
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
