// Reading ahead on a thread of its own: a slow source (a network body being
// deciphered) is read on a background thread into a few fixed chunks while the
// caller consumes the earlier ones, so that receiving and writing overlap.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include "qvpm/fileman/stream.h"

namespace fileman {

inline constexpr std::size_t kPrefetchChunk = 256 * 1024;
inline constexpr std::size_t kPrefetchDepth = 4;

// A reader that yields exactly what `source` yields, in the same order, and
// then its end or its error (after the bytes that came before it; every later
// read repeats it). From now on `source` is read only on the background thread,
// which fills chunks of `chunkSize` bytes and keeps at most `depth` of them
// waiting, so memory stays bounded whatever the size. Destroying the reader
// before the end stops the thread once the read in progress returns, and joins
// it; the thread is joined on every path.
std::unique_ptr<Reader> Prefetch(std::unique_ptr<Reader> source, std::size_t chunkSize = kPrefetchChunk,
                                 std::size_t depth = kPrefetchDepth);

// When to stop waiting for a source that may block: once `cancel` is true, a
// read waiting for the background thread calls `interrupt` (which must make
// the source's read in progress return, from this other thread) and then
// fails with "cancelled" after the thread's read has returned.
struct PrefetchCancel {
  const std::atomic<bool>* cancel = nullptr;
  std::function<void()> interrupt;
};

// Prefetch whose waits give up as `stop` says.
std::unique_ptr<Reader> Prefetch(std::unique_ptr<Reader> source, PrefetchCancel stop);

}  // namespace fileman
