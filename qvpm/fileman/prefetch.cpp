#include "qvpm/fileman/prefetch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "common/thread/start_thread.h"

namespace fileman {
namespace {

// One piece of the source. Every chunk but the last is full; the last one
// carries the source's end or error.
struct Chunk {
  std::vector<char> bytes;
  std::size_t size = 0;
  bool last = false;
  u::Error error;
};

class PrefetchReader : public Reader {
 public:
  PrefetchReader(std::unique_ptr<Reader> source, std::size_t chunkSize, std::size_t depth, PrefetchCancel stop)
      : source_(std::move(source)),
        stop_(std::move(stop)),
        chunkSize_(std::max<std::size_t>(chunkSize, 1)),
        // the chunks waiting, plus the one being filled and the one being read
        chunkLimit_(std::max<std::size_t>(depth, 1) + 2) {
    // Without a thread of its own the reader reads its source in turn.
    producer_ = qv::StartThread([this] { produce(); }, [this] { direct_ = true; });
  }

  ~PrefetchReader() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    hasRoom_.notify_all();
    if (producer_.joinable()) {
      producer_.join();
    }
  }

  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    if (direct_) {
      return source_->read(buffer, capacity, got);
    }
    got = 0;
    if (!current_ || offset_ == current_->size) {
      if (current_ && current_->last) {
        return current_->error;
      }
      recycle(std::move(current_));
      current_ = cancelled_ ? nullptr : takeFull();
      offset_ = 0;
      if (!current_) {
        cancelled_ = true;  // the producer has ended: every later read fails alike
        return u::Error("cancelled");
      }
      if (current_->size == 0) {  // only a last chunk is ever empty
        return current_->error;
      }
    }
    got = std::min(capacity, current_->size - offset_);
    std::memcpy(buffer, current_->bytes.data() + offset_, got);
    offset_ += got;
    return {};
  }

 private:
  // The background thread: fills chunks until the source ends or fails, or
  // the reader is destroyed.
  void produce() {
    for (;;) {
      std::unique_ptr<Chunk> chunk = takeFree();
      if (!chunk) {
        return;
      }
      fill(*chunk);
      const bool last = chunk->last;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        full_.push_back(std::move(chunk));
      }
      hasData_.notify_one();
      if (last) {
        return;
      }
    }
  }

  void fill(Chunk& chunk) {
    chunk.size = 0;
    while (chunk.size < chunk.bytes.size() && !stopping_) {
      std::size_t got = 0;
      chunk.error = source_->read(chunk.bytes.data() + chunk.size, chunk.bytes.size() - chunk.size, got);
      chunk.size += got;
      if (chunk.error || got == 0) {
        chunk.last = true;
        return;
      }
    }
  }

  // A chunk to fill: a recycled one, a new one while under the limit, or none
  // when the reader is being destroyed.
  std::unique_ptr<Chunk> takeFree() {
    std::unique_lock<std::mutex> lock(mutex_);
    hasRoom_.wait(lock, [this] { return stopping_ || !free_.empty() || allocated_ < chunkLimit_; });
    if (stopping_) {
      return nullptr;
    }
    if (!free_.empty()) {
      std::unique_ptr<Chunk> chunk = std::move(free_.back());
      free_.pop_back();
      return chunk;
    }
    ++allocated_;
    auto chunk = std::make_unique<Chunk>();
    chunk->bytes.resize(chunkSize_);
    return chunk;
  }

  // The next filled chunk; the producer always ends with a last one. None
  // when the wait was cancelled: the source was interrupted and the producer
  // has ended.
  std::unique_ptr<Chunk> takeFull() {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto ready = [this] { return !full_.empty(); };
    while (!ready()) {
      if (stop_.cancel == nullptr) {
        hasData_.wait(lock, ready);
        break;
      }
      // Looked at ten times a second: a cancel never waits for the source.
      if (!hasData_.wait_for(lock, std::chrono::milliseconds(100), ready) && stop_.cancel->load()) {
        lock.unlock();
        if (stop_.interrupt) {
          stop_.interrupt();
        }
        stopping_ = true;
        hasRoom_.notify_all();
        producer_.join();
        return nullptr;
      }
    }
    std::unique_ptr<Chunk> chunk = std::move(full_.front());
    full_.pop_front();
    return chunk;
  }

  void recycle(std::unique_ptr<Chunk> chunk) {
    if (!chunk) {
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      free_.push_back(std::move(chunk));
    }
    hasRoom_.notify_one();
  }

  std::unique_ptr<Reader> source_;  // used only by the producer once it runs, or by read() when direct_
  bool direct_ = false;             // no producer: read() reads the source itself
  PrefetchCancel stop_;
  const std::size_t chunkSize_;
  const std::size_t chunkLimit_;

  std::mutex mutex_;
  std::condition_variable hasData_, hasRoom_;
  std::deque<std::unique_ptr<Chunk>> full_;
  std::vector<std::unique_ptr<Chunk>> free_;
  std::size_t allocated_ = 0;
  std::atomic<bool> stopping_{false};

  // The consumer's side, touched only by read().
  std::unique_ptr<Chunk> current_;
  std::size_t offset_ = 0;
  bool cancelled_ = false;

  std::thread producer_;  // started last, when everything it uses exists
};

}  // namespace

std::unique_ptr<Reader> Prefetch(std::unique_ptr<Reader> source, std::size_t chunkSize, std::size_t depth) {
  return std::make_unique<PrefetchReader>(std::move(source), chunkSize, depth, PrefetchCancel{});
}

std::unique_ptr<Reader> Prefetch(std::unique_ptr<Reader> source, PrefetchCancel stop) {
  return std::make_unique<PrefetchReader>(std::move(source), kPrefetchChunk, kPrefetchDepth, std::move(stop));
}

}  // namespace fileman
