// A repository file loaded on a thread of its own while the run waits for
// something slower: the kept "main.repo" while the update asks the source
// whether the catalogue changed. What the load writes is held back and written
// when the result is taken, so the console reads as if the file had been
// loaded at that moment.
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "qvpm/pkgman/repo.h"
#include "qvpm/u/console.h"

namespace pkgman {

class RepoLoadAhead {
 public:
  explicit RepoLoadAhead(const std::string& path);
  ~RepoLoadAhead();
  RepoLoadAhead(const RepoLoadAhead&) = delete;
  RepoLoadAhead& operator=(const RepoLoadAhead&) = delete;

  // Waits for the load; then writes, reports and returns what RepoLoad(path)
  // would have (an unreadable file ends the process as there). Once only.
  Repository take();
  // Waits for the load to end without taking it: what it wrote is still held.
  void wait();

 private:
  std::atomic<bool> abandoned_{false};  // set when the result will not be used
  RepoRead read_;
  u::Transcript written_;
  std::thread thread_;
};

}  // namespace pkgman
