#include "qvpm/pkgman/repo_load_ahead.h"

#include <utility>

#include "common/thread/start_thread.h"

namespace pkgman {

RepoLoadAhead::RepoLoadAhead(const std::string& path)
    // Without a thread of its own the file is loaded here and now.
    // What it writes is held in its own transcript: a load whose turn never
    // comes (the run quits) shows nothing.
    : thread_(qv::StartThread([this, path] { read_ = RepoReadFile(path, written_, &abandoned_); })) {}

// A load nobody takes stops parsing; the thread must end before the file or
// anything the load uses goes away.
RepoLoadAhead::~RepoLoadAhead() {
  abandoned_ = true;
  wait();
}

void RepoLoadAhead::wait() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

Repository RepoLoadAhead::take() {
  wait();
  written_.replay(u::Console());
  return RepoReported(std::move(read_));
}

}  // namespace pkgman
