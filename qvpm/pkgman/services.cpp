#include "qvpm/pkgman/services.h"

#include <chrono>
#include <optional>
#include <set>

#include "qvpm/fileman/kept_transfers.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

class FileArchives final : public ArchiveStore {
 public:
  u::Error fetch(const std::string& sha1, u::StringList& sources, fileman::FetchedArchive& fetched) override {
    return fileman::FetchArchive(sha1, sources, fetched, keptFolder(), lengthOf(sha1));
  }

  std::unique_ptr<fileman::FetchJob> prepareFetch(const std::string& sha1, const u::StringList& sources) override {
    return fileman::PrepareArchiveFetch(sha1, sources, keptFolder(), lengthOf(sha1));
  }

  // Archives are fetched into the user's folder of kept transfers.
  void keepFor(State& state) { state_ = &state; }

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

 private:
  // The folder of kept transfers; on first use, what nobody will continue
  // there is removed (pieces of archives the catalogue no longer names, or
  // untouched for a week).
  std::string keptFolder() {
    if (state_ == nullptr) {
      return {};
    }
    std::string folder = uini::fsys::NativePath(uini::winpath::Join({state_->userDir, fileman::kKeptTransfersFolder}));
    if (!pruned_ && state_->main) {
      pruned_ = true;
      std::set<std::string> wanted;
      for (const auto& [id, p] : state_->main->packages) {
        wanted.insert(p->sha1());
      }
      fileman::PruneKeptTransfers(
          folder, wanted,
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
              .count());
    }
    return folder;
  }

  // The exact length the catalogue gives for the archive (its "bytes"). The
  // catalogue is looked at anew each time: an update replaces it within a run.
  std::optional<std::uint64_t> lengthOf(const std::string& sha1) const {
    if (state_ == nullptr || !state_->main) {
      return std::nullopt;
    }
    for (const auto& [id, p] : state_->main->packages) {
      const auto [bytes, known] = p->GetInt("bytes");
      if (known && bytes >= 0 && p->sha1() == sha1) {
        return static_cast<std::uint64_t>(bytes);
      }
    }
    return std::nullopt;
  }

  State* state_ = nullptr;
  bool pruned_ = false;
};

}  // namespace

ArchiveStore& SystemArchives() {
  // One instance, created on the first call and shared by all callers, so the returned reference
  // stays valid until the program ends.
  static FileArchives archives;
  return archives;
}

Services SystemServices(State& state, DeferredService& deferred) {
  static_cast<FileArchives&>(SystemArchives()).keepFor(state);
  return Services{
      state, deferred, vxutils::SystemRunner(), SystemCommands(), SystemArchives(), sysinfo::SystemProcessApi()};
}

}  // namespace pkgman
