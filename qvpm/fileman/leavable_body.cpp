#include "qvpm/fileman/leavable_body.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "common/thread/start_thread.h"

namespace fileman {
namespace {

struct Chunk {
  std::vector<char> bytes;
  std::size_t size = 0;
};

}  // namespace

// What the receiving thread and the reader share; the thread holds its own
// reference, so either side may go first.
struct LeavableBody::Shared {
  Shared(std::size_t chunk, std::size_t depth)
      : chunkSize(std::max<std::size_t>(chunk, 1)), depth(std::max<std::size_t>(depth, 1)) {}

  const std::size_t chunkSize;
  const std::size_t depth;

  std::mutex mutex;
  std::condition_variable arrived, room;
  std::deque<Chunk> full;
  std::vector<Chunk> spare;
  bool ended = false;  // the body's end or error has come (`error`)
  u::Error error;
  bool left = false;     // the reader has gone: the thread stops after its read
  bool aborted = false;  // abort() was called
  bool reading = false;  // the thread is in a read of the client

  // The reader's side, touched only by read().
  Chunk current;
  std::size_t offset = 0;

  // A chunk to fill once fewer than `depth` wait; none when the reader left.
  bool takeRoom(Chunk& chunk) {
    std::unique_lock<std::mutex> lock(mutex);
    room.wait(lock, [this] { return left || full.size() < depth; });
    if (left) {
      return false;
    }
    reading = true;
    if (!spare.empty()) {
      chunk = std::move(spare.back());
      spare.pop_back();
    }
    chunk.bytes.resize(chunkSize);
    return true;
  }

  // The receiving thread's loop: one read of the client per chunk, handed over
  // as soon as it returns, so the reader sees a trickle as it comes.
  void receive(const BodyRead& read) {
    for (Chunk chunk; takeRoom(chunk);) {
      chunk.size = 0;
      u::Error e = read(chunk.bytes.data(), chunk.bytes.size(), chunk.size);
      const bool last = e || chunk.size == 0;
      {
        std::lock_guard<std::mutex> lock(mutex);
        reading = false;
        if (chunk.size > 0) {
          full.push_back(std::move(chunk));
        }
        if (last) {
          ended = true;
          error = std::move(e);
        }
      }
      arrived.notify_one();
      if (last) {
        return;
      }
    }
  }
};

LeavableBody::LeavableBody(BodyRead receive, LeaveRule rule, std::size_t chunk, std::size_t depth)
    : receive_(std::move(receive)), rule_(std::move(rule)), shared_(std::make_shared<Shared>(chunk, depth)) {}

// Joined unless a read of the client is under way: that one is left to end by
// itself. Joining whatever can end at once keeps threads from being detached
// as they end, which under wine has been seen to hold up the next thread's
// start by half a minute.
LeavableBody::~LeavableBody() {
  if (started_ && !direct_) {
    (void)leave(std::string());
  }
  if (!receiving_.joinable()) {
    return;
  }
  bool reading = false;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    reading = shared_->reading;
  }
  if (reading) {
    receiving_.detach();
  } else {
    receiving_.join();
  }
}

bool LeavableBody::start() {
  started_ = true;
  receiving_ =
      qv::StartThread([shared = shared_, receive = receive_] { shared->receive(receive); }, [this] { direct_ = true; });
  return !direct_;
}

u::Error LeavableBody::leave(const std::string& why) {
  bool running = false;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->left = true;
    running = !shared_->ended;
  }
  shared_->room.notify_all();
  if (running && !interrupted_ && rule_.interrupt) {
    interrupted_ = true;
    rule_.interrupt();
  }
  left_ = u::Error(why);
  return left_;
}

void LeavableBody::abort() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->aborted = true;
  }
  shared_->arrived.notify_all();
}

u::Error LeavableBody::read(char* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  if (left_) {
    return left_;
  }
  if (direct_ || (!started_ && !start())) {
    return receive_(buffer, capacity, got);
  }
  Shared& s = *shared_;
  if (s.offset == s.current.size) {
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto giveUpAt = std::chrono::steady_clock::now() + rule_.silence;
    const auto ready = [&s] { return !s.full.empty() || s.ended || s.aborted; };
    while (!ready()) {
      const auto now = std::chrono::steady_clock::now();
      if (s.aborted || (rule_.cancel != nullptr && rule_.cancel->load())) {
        break;
      }
      if (now >= giveUpAt) {
        lock.unlock();
        return leave(rule_.silent);
      }
      s.arrived.wait_for(
          lock, std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(100), giveUpAt - now), ready);
    }
    if (s.aborted || (s.full.empty() && !s.ended)) {
      lock.unlock();
      return leave(rule_.cancelled);
    }
    if (s.full.empty()) {
      return s.error;  // the end, or the body's error: the same at every later read
    }
    if (!s.current.bytes.empty()) {
      s.spare.push_back(std::move(s.current));
    }
    s.current = std::move(s.full.front());
    s.full.pop_front();
    s.offset = 0;
    lock.unlock();
    s.room.notify_one();
  }
  got = std::min(capacity, s.current.size - s.offset);
  std::memcpy(buffer, s.current.bytes.data() + s.offset, got);
  s.offset += got;
  return {};
}

}  // namespace fileman
