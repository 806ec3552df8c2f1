// Finishes written files (times, sync, close, mode) on a few threads of their
// own. Where each file is synced as it closes (Windows), the waits for the disk,
// and a virus scanner's look at each closed file, then overlap each other and
// the writing of the next files instead of following one another.
//
// Nothing here waits for ever on another thread: the writer never waits for
// room (with the queue full it finishes the file itself), the drain finishes
// what is still queued itself and waits only for the files a thread is in the
// middle of, and every wait is a short one that looks again. A thread that is
// late to start, or a wake-up that goes missing, costs time, never the run.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "qvpm/u/disk.h"

namespace fileman {

class FileFinisher {
 public:
  // `threads` 0: every file is finished at once, on the caller's thread.
  explicit FileFinisher(int threads);
  ~FileFinisher();  // drains; the errors are dropped
  FileFinisher(const FileFinisher&) = delete;
  FileFinisher& operator=(const FileFinisher&) = delete;

  // Takes a file whose writes succeeded and finishes it as FileOut::finish
  // does; a file that fails there is removed after its close.
  void finish(std::unique_ptr<u::disk::FileOut> file, std::optional<std::int64_t> modified,
              std::optional<std::uint32_t> mode, bool sync);
  // Returns once every file handed over is finished: the first error, if any.
  [[nodiscard]] u::Error drain();

 private:
  struct Shared;  // the queue, held by the threads as well
  std::shared_ptr<Shared> shared_;
};

}  // namespace fileman
