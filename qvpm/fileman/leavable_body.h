// A response body received on one thread of its own that the reader can leave
// at any moment: for a client whose blocked read cannot be woken from another
// thread (WinHTTP under wine ends a synchronous read only when bytes come, not
// when the request is closed). The thread reads the body into a bounded buffer;
// the reader takes what has arrived, and gives up at once on a cancel, an
// abort, or when nothing came for the silence limit. A thread left behind
// ends by itself once its read returns, touching only what it holds, or with
// the process.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "qvpm/fileman/stream.h"

namespace fileman {

// One read of the body as the client makes it: waits until some bytes came
// (got > 0), the end (got == 0) or an error.
using BodyRead = std::function<u::Error(char* buffer, std::size_t capacity, std::size_t& got)>;

// When the reader leaves the receiving thread, and what it says then.
struct LeaveRule {
  // Looked at ten times a second while a read waits; once true the read fails
  // with `cancelled`.
  const std::atomic<bool>* cancel = nullptr;
  // A read that waits this long without a byte fails with `silent`.
  std::chrono::steady_clock::duration silence = std::chrono::seconds(30);
  std::string cancelled = "cancelled";
  std::string silent = "timed out";
  // Makes the client's read in progress return where the platform can (closes
  // the request); called on the reader's side, once, when it leaves early.
  std::function<void()> interrupt;
};

// Each WinHTTP read may bring up to a chunk: fewer, larger reads cost less
// under wine than many small ones (measured against 64 KiB chunks).
inline constexpr std::size_t kBodyChunk = 256 * 1024;
inline constexpr std::size_t kBodyDepth = 4;

class LeavableBody : public Reader {
 public:
  // `receive` is called only on the receiving thread (started at the first
  // read) and must hold whatever it reads from: the thread may outlive this
  // object. At most `depth` chunks of `chunk` bytes wait for the reader.
  LeavableBody(BodyRead receive, LeaveRule rule, std::size_t chunk = kBodyChunk, std::size_t depth = kBodyDepth);
  // Leaves the thread if it still runs (interrupting its read): it stops after
  // that read returns. Never waits for a read of the client.
  ~LeavableBody() override;
  LeavableBody(const LeavableBody&) = delete;
  LeavableBody& operator=(const LeavableBody&) = delete;

  // The body's bytes in order, then its end or its error; after a cancel, an
  // abort or a silence, that failure, again at every later read.
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override;

  // From any thread: a read waiting now or later fails with the rule's
  // `cancelled` text. The caller ends the client's read itself.
  void abort();

  struct Shared;

 private:
  bool start();
  u::Error leave(const std::string& why);

  BodyRead receive_;
  LeaveRule rule_;
  std::shared_ptr<Shared> shared_;
  bool started_ = false;
  bool direct_ = false;  // no thread could be had: `receive_` is read here
  bool interrupted_ = false;
  std::thread receiving_;
  u::Error left_;  // why the reader left, repeated at every later read
};

}  // namespace fileman
