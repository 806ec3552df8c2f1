// Finishes written files (times, mode, sync, close) on a few threads of their
// own. Where each file is synced as it closes (Windows), the wait for the disk,
// and a virus scanner's look at each closed file, then overlap the writing of
// the next files instead of following it.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "qvpm/u/disk.h"

namespace fileman {

class FileFinisher {
 public:
  // `threads` 0: every file is finished at once, on the caller's thread.
  explicit FileFinisher(int threads);
  ~FileFinisher();  // waits for what was handed over; its errors are dropped
  FileFinisher(const FileFinisher&) = delete;
  FileFinisher& operator=(const FileFinisher&) = delete;

  // Takes a file whose writes succeeded and finishes it as FileOut::finish
  // does; a file that fails there is removed.
  void finish(std::unique_ptr<u::disk::FileOut> file, std::optional<std::int64_t> modified,
              std::optional<std::uint32_t> mode, bool sync);
  // Waits until every file handed over is finished: the first error, if any.
  [[nodiscard]] u::Error wait();

 private:
  struct Job {
    std::unique_ptr<u::disk::FileOut> file;
    std::optional<std::int64_t> modified;
    std::optional<std::uint32_t> mode;
    bool sync;
  };
  void run(Job& job);
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::size_t busy_ = 0;
  bool closing_ = false;
  bool direct_ = false;  // no thread could be had, or none was asked for
  u::Error first_;
  std::vector<std::thread> threads_;
};

}  // namespace fileman
