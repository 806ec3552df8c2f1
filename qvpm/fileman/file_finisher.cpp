#include "qvpm/fileman/file_finisher.h"

#include "common/thread/start_thread.h"

namespace fileman {
namespace {

// Files handed over but not yet taken: enough to keep every thread busy, few
// enough that open handles stay well below any limit.
constexpr std::size_t kMostWaiting = 64;

}  // namespace

FileFinisher::FileFinisher(int threads) : direct_(threads <= 0) {
  for (int i = 0; i < threads && !direct_; ++i) {
    std::thread thread = qv::StartThread([this] { work(); },
                                         [this] {
                                           std::lock_guard<std::mutex> lock(mutex_);
                                           direct_ =
                                               threads_.empty();  // with one thread or more the work still goes on
                                         });
    if (thread.joinable()) {
      threads_.push_back(std::move(thread));
    }
  }
}

FileFinisher::~FileFinisher() {
  (void)wait();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

void FileFinisher::run(Job& job) {
  const u::NativePath path = job.file->path();
  u::Error error = job.file->finish(job.modified, job.mode, job.sync);
  job.file.reset();
  if (error) {
    (void)u::disk::RemoveFile(path);  // the finish's own error is the one to report
    std::lock_guard<std::mutex> lock(mutex_);
    if (!first_) {
      first_ = std::move(error);
    }
  }
}

void FileFinisher::finish(std::unique_ptr<u::disk::FileOut> file, std::optional<std::int64_t> modified,
                          std::optional<std::uint32_t> mode, bool sync) {
  Job job{std::move(file), modified, mode, sync};
  std::unique_lock<std::mutex> lock(mutex_);
  if (direct_) {
    lock.unlock();
    run(job);
    return;
  }
  changed_.wait(lock, [this] { return queue_.size() < kMostWaiting; });
  queue_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
}

u::Error FileFinisher::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
  return first_;
}

void FileFinisher::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) {
      return;  // closing, and nothing left
    }
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    changed_.notify_all();  // room in the queue
    run(job);
    lock.lock();
    --busy_;
    changed_.notify_all();  // a waiter may be done
  }
}

}  // namespace fileman
