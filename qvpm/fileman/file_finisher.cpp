#include "qvpm/fileman/file_finisher.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "common/thread/start_thread.h"

namespace fileman {
namespace {

// Files handed over but not yet taken: enough to keep every thread busy, few
// enough that open handles stay far below any limit.
constexpr std::size_t kMostWaiting = 64;
// How long one wait lasts before it looks again.
constexpr std::chrono::milliseconds kLookAgain{20};

struct Job {
  std::unique_ptr<u::disk::FileOut> file;
  std::optional<std::int64_t> modified;
  std::optional<std::uint32_t> mode;
  bool sync = false;
};

}  // namespace

struct FileFinisher::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> queue;
  std::size_t busy = 0;  // jobs a thread has taken and not yet finished
  std::size_t threads = 0;
  bool closing = false;
  u::Error first;

  void run(Job& job) {
    const u::NativePath path = job.file->path();
    u::Error error = job.file->finish(job.modified, job.mode, job.sync);
    job.file.reset();
    if (error) {
      (void)u::disk::RemoveFile(path);  // the finish's own error is the one to report
      std::lock_guard<std::mutex> lock(mutex);
      if (!first) {
        first = std::move(error);
      }
    }
  }

  // A thread's loop: until closing, the next queued job.
  static void work(const std::shared_ptr<Shared>& self) {
    std::unique_lock<std::mutex> lock(self->mutex);
    for (;;) {
      if (self->queue.empty()) {
        if (self->closing) {
          return;
        }
        self->changed.wait_for(lock, kLookAgain);
        continue;
      }
      Job job = std::move(self->queue.front());
      self->queue.pop_front();
      ++self->busy;
      lock.unlock();
      self->run(job);
      lock.lock();
      --self->busy;
      self->changed.notify_all();  // the drain may be done
    }
  }
};

FileFinisher::FileFinisher(int threads) : shared_(std::make_shared<Shared>()) {
  for (int i = 0; i < threads; ++i) {
    std::shared_ptr<Shared> shared = shared_;
    // Detached: the thread holds the queue itself and ends soon after the
    // closing, whenever it was first scheduled. When none can be had, the
    // files are finished on the writer's thread.
    std::thread thread = qv::StartThread([shared] { Shared::work(shared); }, [] {});
    if (thread.joinable()) {
      thread.detach();
      ++shared_->threads;
    }
  }
}

FileFinisher::~FileFinisher() {
  (void)drain();  // the caller that cares drained first
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->closing = true;
  shared_->changed.notify_all();
}

void FileFinisher::finish(std::unique_ptr<u::disk::FileOut> file, std::optional<std::int64_t> modified,
                          std::optional<std::uint32_t> mode, bool sync) {
  Job job{std::move(file), modified, mode, sync};
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->threads > 0 && shared_->queue.size() < kMostWaiting) {
      shared_->queue.push_back(std::move(job));
      shared_->changed.notify_one();
      return;
    }
  }
  shared_->run(job);  // no thread, or all of them behind: here, at once
}

u::Error FileFinisher::drain() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  for (;;) {
    if (!shared_->queue.empty()) {
      Job job = std::move(shared_->queue.front());
      shared_->queue.pop_front();
      lock.unlock();
      shared_->run(job);
      lock.lock();
      continue;
    }
    if (shared_->busy == 0) {
      return std::exchange(shared_->first, u::Error());
    }
    shared_->changed.wait_for(lock, kLookAgain);
  }
}

}  // namespace fileman
