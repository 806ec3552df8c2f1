#include "qvpm/pkgman/services.h"

#include "qvpm/fileman/tempfile.h"

namespace pkgman {
namespace {

class FileArchives final : public ArchiveStore {
 public:
  u::Error fetch(const std::string& sha1, u::StringList& sources, fileman::FetchedArchive& fetched) override {
    return fileman::FetchArchive(sha1, sources, fetched);
  }

  fileman::UnzipResult unpack(const fileman::FetchedArchive& fetched, const std::string& destination,
                              bool overwrite) override {
    return fileman::UnpackFetched(fetched, destination, overwrite);
  }

  void discard(const fileman::FetchedArchive& fetched) override { fileman::RemoveQuietly(fetched.file); }
};

}  // namespace

ArchiveStore& SystemArchives() {
  static FileArchives archives;
  return archives;
}

Services SystemServices(State& state, DeferredService& deferred) {
  return Services{state, deferred, vxutils::SystemRunner(), SystemCommands(), SystemArchives(),
                  sysinfo::SystemProcessApi()};
}

}  // namespace pkgman
