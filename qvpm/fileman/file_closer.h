// Finishing written files off the writing thread: their times and mode set,
// their data synced when asked, and their handles closed by a few worker
// threads, so that the writer goes on to the next file while the platform
// flushes the last ones (on Windows a flush is a wait for the disk, and a
// file system commits flushes that arrive together at once).
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "qvpm/u/disk.h"
#include "qvpm/u/errors.h"

namespace fileman {

// One written file still open, and how to finish it.
struct FileToClose {
  std::unique_ptr<u::disk::FileOut> file;
  u::NativePath path;  // removed when the finish fails
  std::optional<std::int64_t> modified;
  std::optional<std::uint32_t> mode;
  bool sync = false;
};

// The queue owns every file it holds until a worker takes it; a worker owns
// the file it finishes. Nothing else is shared between the threads.
class FileCloser {
 public:
  // Up to `threads` workers and at most `inFlight` files handed over and not
  // yet finished (each holds an open handle). Without any worker thread the
  // files are finished as they are handed over.
  FileCloser(int threads, std::size_t inFlight);
  // Finishes what is still queued and joins the workers.
  ~FileCloser();
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

  // Hands over a written file; waits while `inFlight` files are unfinished.
  void hand(FileToClose file);
  // True once the finish of a handed file has failed.
  bool failed();
  // Waits until every file handed so far is finished. The error of the
  // earliest handed file whose finish failed (that file removed), or none.
  [[nodiscard]] u::Error wait();

 private:
  struct Queued {
    std::size_t order;
    FileToClose file;
  };
  void work();
  void recordLocked(std::size_t order, u::Error error);  // mutex_ held
  void stopAndJoin();

  std::mutex mutex_;
  std::condition_variable queued_;    // a file queued, or stopping
  std::condition_variable finished_;  // a file finished: room, or all done
  std::deque<Queued> queue_;
  std::size_t limit_;
  std::size_t handed_ = 0;      // order of the next file handed over
  std::size_t unfinished_ = 0;  // queued or being finished
  bool stopping_ = false;
  std::optional<std::size_t> failedAt_;
  u::Error error_;
  std::vector<std::thread> workers_;
};

}  // namespace fileman
