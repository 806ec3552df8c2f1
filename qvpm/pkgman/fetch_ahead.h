// Archives fetched ahead of their turn: the run says which archives it will
// need, in order, and up to `parallel` of them are downloaded at once on
// threads of their own while the run goes on. When a part's turn comes, its
// archive is taken (waiting for it if it is still on its way), and everything
// else happens as if it had been fetched then: the download's dots and lines
// are written at that moment, the source that delivered moves to the front of
// the run's list, a failure is the failure of that fetch. Nothing of the
// installed packages is touched by a transfer; each archive lands in the run's
// private folder, checked against its digest.
//
// Memory stays bounded: every transfer holds a few fixed chunks (prefetch.h)
// and at most `parallel` transfers run or wait to be taken, which bounds the
// archives on disk as well.
#pragma once
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qvpm/pkgman/services.h"
#include "qvpm/u/quit.h"

namespace pkgman {

class FetchAhead final : public ArchiveStore {
 public:
  // `sources` is the run's list (shared with every download). With
  // `parallel` 1 nothing is fetched ahead: every fetch is the inner store's.
  FetchAhead(ArchiveStore& inner, u::StringList& sources, int parallel);
  ~FetchAhead() override;
  FetchAhead(const FetchAhead&) = delete;
  FetchAhead& operator=(const FetchAhead&) = delete;

  // Archives not yet known go before those already waiting (they are needed
  // now), and transfers start while fewer than `parallel` are under way.
  void expect(const std::vector<std::string>& sha1s) override;
  // The archive's job when it was expected: the ones expected before it and
  // not taken are given up (the run went another way), its transfer is waited
  // for (or run here when it had not started). Otherwise the inner store's fetch.
  u::Error fetch(const std::string& sha1, u::StringList& sources, fileman::FetchedArchive& fetched) override;
  // Gives up every transfer not taken yet and waits for their threads.
  void stop();

  std::unique_ptr<fileman::FetchJob> prepareFetch(const std::string& sha1, const u::StringList& sources) override {
    return inner_.prepareFetch(sha1, sources);
  }
  void clearStaging(const std::string& destination) override { inner_.clearStaging(destination); }
  u::Error stage(const fileman::FetchedArchive& fetched, const std::string& destination,
                 fileman::StagedArchive& staged) override {
    return inner_.stage(fetched, destination, staged);
  }
  fileman::UnzipResult commit(const fileman::FetchedArchive& fetched, const fileman::StagedArchive& staged,
                              const std::string& destination, bool overwrite) override {
    return inner_.commit(fetched, staged, destination, overwrite);
  }
  void discard(const fileman::FetchedArchive& fetched) override { inner_.discard(fetched); }
  void discardStaged(const fileman::StagedArchive& staged) override { inner_.discardStaged(staged); }

 private:
  struct Entry {
    std::string sha1;
    std::unique_ptr<fileman::FetchJob> job;  // null until started
    std::thread thread;                      // not joinable when the job ran here
    std::atomic<bool> cancel{false};
  };

  void topUp();
  void start(Entry& entry);
  void giveUp(std::unique_ptr<Entry> entry);
  // Waits for a given-up transfer of `sha1` to end and removes its file, so
  // that the archive can be fetched again under the same name.
  void forget(const std::string& sha1);

  ArchiveStore& inner_;
  u::StringList& sources_;
  const std::size_t parallel_;
  std::deque<std::unique_ptr<Entry>> plan_;     // in the order the run will ask
  std::deque<std::unique_ptr<Entry>> givenUp_;  // still ending, joined by stop()
  std::optional<u::ExitCleanup> atQuit_;
};

// The same services with another archive store.
Services WithArchives(const Services& sv, ArchiveStore& archives);

}  // namespace pkgman
