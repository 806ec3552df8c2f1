#include "qvpm/pkgman/repo_load_ahead.h"

#include <utility>

#include "common/thread/start_thread.h"

namespace pkgman {

RepoLoadAhead::RepoLoadAhead(const std::string& path)
    // Without a thread of its own the file is loaded here and now.
    : thread_(qv::StartThread([this, path] {
        // Dropped at a quit: a load whose turn never came shows nothing.
        u::OutputRecording recording(u::OutputRecording::AtQuit::kDrop);
        read_ = RepoReadFile(path, &abandoned_);
        written_ = recording.take();
      })) {}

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
  written_.replay();
  return RepoReported(std::move(read_));
}

}  // namespace pkgman
