#include "qvpm/pkgman/prepared_archives.h"

namespace pkgman {
namespace {

std::string stagedKey(const std::string& sha1, const std::string& destination) { return sha1 + "\n" + destination; }

}  // namespace

PreparedArchives::PreparedArchives(ArchiveStore& store) : store_(store), atQuit_([this] { discardAll(); }) {}

// discardAll empties both maps, so a second run after the quit handler finds nothing to remove.
PreparedArchives::~PreparedArchives() { discardAll(); }

u::Error PreparedArchives::fetch(const std::string& sha1, const std::string& sha256, u::StringList& sources) {
  if (sha1.empty()) {
    return {};
  }
  auto found = files_.find(sha1);
  if (found == files_.end()) {
    fileman::FetchedArchive fetched;
    if (u::Error e = store_.fetch(sha1, sources, fetched)) {
      return e;
    }
    found = files_.emplace(sha1, std::move(fetched)).first;
  }
  // Checked for an already stored archive too, since another part may bring its own SHA-256. A
  // mismatch drops the file, and a later fetch downloads it again.
  if (u::Error e = fileman::CheckFetchedSha256(found->second, sha256)) {
    store_.discard(found->second);
    files_.erase(found);
    return e;
  }
  return {};
}

u::Error PreparedArchives::stage(const std::string& sha1, const std::string& destination) {
  const std::string key = stagedKey(sha1, destination);
  if (staged_.contains(key)) {
    return {};
  }
  // Several parts may share a destination: its leftovers go before the first.
  if (!cleared_[destination]) {
    store_.clearStaging(destination);
    cleared_[destination] = true;
  }
  fileman::StagedArchive staged;
  if (u::Error e = store_.stage(files_.at(sha1), destination, staged)) {
    return e;
  }
  staged_.emplace(key, std::move(staged));
  return {};
}

fileman::UnzipResult PreparedArchives::commit(const std::string& sha1, const std::string& destination, bool overwrite) {
  const auto found = staged_.find(stagedKey(sha1, destination));
  fileman::UnzipResult result = store_.commit(files_.at(sha1), found->second, destination, overwrite);
  staged_.erase(found);
  return result;
}

void PreparedArchives::discardAll() {
  for (const auto& [key, staged] : staged_) {
    store_.discardStaged(staged);
  }
  staged_.clear();
  for (const auto& [sha1, fetched] : files_) {
    store_.discard(fetched);
  }
  files_.clear();
}

}  // namespace pkgman
