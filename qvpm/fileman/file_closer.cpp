#include "qvpm/fileman/file_closer.h"

#include <algorithm>
#include <utility>

#include "common/thread/start_thread.h"

namespace fileman {
namespace {

u::Error finishFile(FileToClose& file) {
  u::Error error = file.file->finish(file.modified, file.mode, file.sync);
  file.file.reset();
  if (error) {
    (void)u::disk::RemoveFile(file.path);  // the finish's own error is the one to report
  }
  return error;
}

}  // namespace

FileCloser::FileCloser(int threads, std::size_t inFlight) : limit_(std::max<std::size_t>(inFlight, 1)) {
  try {
    workers_.reserve(static_cast<std::size_t>(std::max(threads, 0)));
    for (int i = 0; i < threads; ++i) {
      // A worker that cannot be had is left out (nothing runs in its turn).
      std::thread worker = qv::StartThread([this] { work(); }, [] {});
      if (worker.joinable()) {
        workers_.push_back(std::move(worker));
      }
    }
  } catch (...) {
    stopAndJoin();
    throw;
  }
}

FileCloser::~FileCloser() { stopAndJoin(); }

void FileCloser::stopAndJoin() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) {
    worker.join();
  }
  workers_.clear();
}

void FileCloser::hand(FileToClose file) {
  if (workers_.empty()) {
    u::Error error = finishFile(file);
    std::lock_guard<std::mutex> lock(mutex_);
    recordLocked(handed_++, std::move(error));
    return;
  }
  {
    // Bounded by the workers alone, which wait only on the file calls.
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return unfinished_ < limit_; });
    queue_.push_back({handed_++, std::move(file)});
    ++unfinished_;
  }
  queued_.notify_one();
}

bool FileCloser::failed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failedAt_.has_value();
}

u::Error FileCloser::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return unfinished_ == 0; });
  return error_;
}

void FileCloser::recordLocked(std::size_t order, u::Error error) {
  if (error && (!failedAt_ || order < *failedAt_)) {
    failedAt_ = order;
    error_ = std::move(error);
  }
}

// A worker: finishes queued files until stopped, and what is queued then.
void FileCloser::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) {
      return;
    }
    Queued taken = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    u::Error error = finishFile(taken.file);
    lock.lock();
    recordLocked(taken.order, std::move(error));
    --unfinished_;
    finished_.notify_all();
  }
}

}  // namespace fileman
