/*
 * Binds the package manager's interfaces to the real system. The archive store only forwards each
 * step to the fileman functions, and SystemServices gathers it with the system's runner, commands
 * and process calls.
 */
#include "qvpm/pkgman/services.h"

#include "qvpm/fileman/tempfile.h"

namespace pkgman {
namespace {

// Holds no state of its own: what one step leaves for the next travels in the caller's `fetched`
// and `staged` objects. `expect` is not overridden, so announced archives are not fetched ahead.
class FileArchives final : public ArchiveStore {
 public:
  u::Error fetch(const std::string& sha1, u::StringList& sources, fileman::FetchedArchive& fetched) override {
    return fileman::FetchArchive(sha1, sources, fetched);
  }

  std::unique_ptr<fileman::FetchJob> prepareFetch(const std::string& sha1, const u::StringList& sources) override {
    return fileman::PrepareArchiveFetch(sha1, sources);
  }

  void clearStaging(const std::string& destination) override { fileman::ClearStaging(destination); }

  u::Error stage(const fileman::FetchedArchive& fetched, const std::string& destination,
                 fileman::StagedArchive& staged) override {
    return fileman::StageFetched(fetched, destination, staged);
  }

  fileman::UnzipResult commit(const fileman::FetchedArchive& fetched, const fileman::StagedArchive& staged,
                              const std::string& destination, bool overwrite) override {
    return fileman::CommitFetched(fetched, staged, destination, overwrite);
  }

  void discard(const fileman::FetchedArchive& fetched) override { fileman::RemoveQuietly(fetched.file); }
  void discardStaged(const fileman::StagedArchive& staged) override { fileman::DiscardStaged(staged); }
};

}  // namespace

ArchiveStore& SystemArchives() {
  // One instance, created on the first call and shared by all callers, so the returned reference
  // stays valid until the program ends.
  static FileArchives archives;
  return archives;
}

// The result refers to `state` and `deferred` without copying them, so both must outlive it.
Services SystemServices(State& state, DeferredService& deferred) {
  return Services{state, deferred, vxutils::SystemRunner(), SystemCommands(), SystemArchives(),
                  sysinfo::SystemProcessApi()};
}

}  // namespace pkgman
