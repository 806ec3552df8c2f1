#include "qvpm/pkgman/repo_load_ahead.h"

#include <utility>

namespace pkgman {

RepoLoadAhead::RepoLoadAhead(const std::string& path)
    : thread_([this, path] {
        // Dropped at a quit: a load whose turn never came shows nothing.
        u::OutputRecording recording(u::OutputRecording::AtQuit::kDrop);
        read_ = RepoReadFile(path, &abandoned_);
        written_ = recording.take();
      }) {}

// A load nobody takes stops parsing; the thread must end before the file or
// anything the load uses goes away.
RepoLoadAhead::~RepoLoadAhead() {
  abandoned_ = true;
  if (thread_.joinable()) {
    thread_.join();
  }
}

Repository RepoLoadAhead::take() {
  thread_.join();
  written_.replay();
  return RepoReported(std::move(read_));
}

}  // namespace pkgman
