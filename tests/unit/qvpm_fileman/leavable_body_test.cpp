#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvpm/fileman/leavable_body.h"
#include "test_support.h"

namespace fileman {
namespace {

// A client's body in pieces, one per read (each at most the capacity), then
// the error if one is given, else the end. Counts its reads; what the
// receiving thread holds of it says when that thread has ended.
struct Script {
  std::vector<std::string> pieces;
  std::string error;
  bool endless = false;  // after the pieces, 'x' for ever
  std::size_t next = 0, at = 0;
  std::atomic<int> reads{0};

  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) {
    ++reads;
    got = 0;
    while (next < pieces.size() && pieces[next].size() == at) {
      ++next;
      at = 0;
    }
    if (next == pieces.size()) {
      if (endless) {
        std::fill_n(buffer, capacity, 'x');
        got = capacity;
        return {};
      }
      return error.empty() ? u::Error() : u::Error(error);
    }
    got = std::min(capacity, pieces[next].size() - at);
    std::copy_n(pieces[next].data() + at, got, buffer);
    at += got;
    return {};
  }
};

BodyRead readOf(const std::shared_ptr<Script>& script) {
  return [script](char* buffer, std::size_t capacity, std::size_t& got) { return script->read(buffer, capacity, got); };
}

// A read that blocks until the test lets it go, whatever the reader does: a
// client whose read the closing of its request does not end (as under wine).
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, open = false;

  u::Error read(char*, std::size_t, std::size_t& got) {
    got = 0;
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
    return u::Error("closed");
  }
  void waitEntered() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return entered; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// Waits until the receiving thread has let go of what it held.
template <typename T>
void waitReleased(const std::weak_ptr<T>& held) {
  while (!held.expired()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct OrderCase {
  const char* name;
  std::vector<std::string> pieces;
  std::string error;
  std::size_t chunk, depth, step;
};

TEST(LeavableBody, YieldsTheBodyInOrderThenItsEndOrError) {
  const std::vector<OrderCase> cases = {
      {"empty", {}, "", 4, 2, 3},
      {"one piece", {"hello"}, "", 64, 2, 64},
      {"pieces over chunks", {"abcdefghij", "k", "lmnopqrstuvwxyz"}, "", 4, 2, 3},
      {"reads larger than chunks", {"abcdefghij", "klmnop"}, "", 3, 1, 100},
      {"error after bytes", {"abc", "defgh"}, "broken", 4, 3, 2},
      {"error first", {}, "refused", 4, 2, 8},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = std::make_shared<Script>();
    script->pieces = c.pieces;
    script->error = c.error;
    std::string whole;
    for (const std::string& piece : c.pieces) {
      whole += piece;
    }
    LeavableBody body(readOf(script), LeaveRule{}, c.chunk, c.depth);
    const fileman_test::Drained out = fileman_test::Drain(body, c.step);
    EXPECT_EQ(out.bytes, whole);
    EXPECT_EQ(out.error.text(), c.error);
    EXPECT_EQ(static_cast<bool>(out.error), !c.error.empty());
    std::size_t got = 1;
    char byte = 0;
    EXPECT_EQ(body.read(&byte, 1, got).text(), c.error);  // and stays so
    EXPECT_EQ(got, 0u);
  }
}

enum class Leave { kCancelBefore, kCancelWhileWaiting, kAbortWhileWaiting, kSilence };

struct LeaveCase {
  const char* name;
  Leave how;
  const char* text;
};

// The client's read never returns by itself here: each way of leaving must end
// the reader's wait without it, call the interruption once, and leave the
// thread to end when the read finally returns.
TEST(LeavableBody, TheReaderLeavesAReadThatNeverReturns) {
  const std::vector<LeaveCase> cases = {
      {"cancel before the read", Leave::kCancelBefore, "gave up"},
      {"cancel while the read waits", Leave::kCancelWhileWaiting, "gave up"},
      {"abort while the read waits", Leave::kAbortWhileWaiting, "gave up"},
      {"nothing within the silence", Leave::kSilence, "too quiet"},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto gate = std::make_shared<Gate>();
    std::atomic<bool> cancel{c.how == Leave::kCancelBefore};
    std::atomic<int> interrupts{0};
    LeaveRule rule;
    rule.cancel = &cancel;
    rule.silence = c.how == Leave::kSilence ? std::chrono::milliseconds(20) : std::chrono::hours(1);
    rule.cancelled = "gave up";
    rule.silent = "too quiet";
    rule.interrupt = [&interrupts] { ++interrupts; };
    auto body = std::make_unique<LeavableBody>(
        [gate](char* b, std::size_t n, std::size_t& got) { return gate->read(b, n, got); }, rule);
    // Only once the client's read has begun, so that the reader is surely waiting.
    const bool whileWaiting = c.how == Leave::kCancelWhileWaiting || c.how == Leave::kAbortWhileWaiting;
    std::thread leaving([&] {
      if (!whileWaiting) {
        return;
      }
      gate->waitEntered();
      if (c.how == Leave::kCancelWhileWaiting) {
        cancel = true;
      } else {
        body->abort();
      }
    });
    char buffer[16];
    std::size_t got = 1;
    EXPECT_EQ(body->read(buffer, sizeof buffer, got).text(), c.text);
    EXPECT_EQ(got, 0u);
    leaving.join();
    EXPECT_EQ(body->read(buffer, sizeof buffer, got).text(), c.text);  // and stays so
    body.reset();
    EXPECT_EQ(interrupts.load(), 1);
    const std::weak_ptr<Gate> held = gate;
    gate->release();
    gate.reset();
    waitReleased(held);
  }
}

TEST(LeavableBody, ReceivesAheadOnlyAsFarAsTheBufferAllows) {
  auto script = std::make_shared<Script>();
  script->endless = true;
  LeavableBody body(readOf(script), LeaveRule{}, 8, 3);
  char buffer[8];
  std::size_t got = 0;
  ASSERT_FALSE(body.read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 8u);
  // Three chunks wait, the reader holds one, and one more may be in the read.
  while (script->reads.load() < 4) {
    std::this_thread::yield();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LE(script->reads.load(), 5);
}

TEST(LeavableBody, DestroyingTheReaderEndsAnEndlessReceive) {
  auto script = std::make_shared<Script>();
  script->endless = true;
  std::atomic<int> interrupts{0};
  LeaveRule rule;
  rule.interrupt = [&interrupts] { ++interrupts; };
  auto body = std::make_unique<LeavableBody>(readOf(script), rule, 8, 2);
  char buffer[8];
  std::size_t got = 0;
  ASSERT_FALSE(body->read(buffer, sizeof buffer, got));
  // Two more chunks fill the buffer: the thread then waits for room.
  while (script->reads.load() < 3) {
    std::this_thread::yield();
  }
  body.reset();
  EXPECT_EQ(interrupts.load(), 1);
  const std::weak_ptr<Script> held = script;
  script.reset();
  waitReleased(held);
}

TEST(LeavableBody, AFinishedBodyIsNotInterrupted) {
  auto script = std::make_shared<Script>();
  script->pieces = {"all of it"};
  std::atomic<int> interrupts{0};
  LeaveRule rule;
  rule.interrupt = [&interrupts] { ++interrupts; };
  auto body = std::make_unique<LeavableBody>(readOf(script), rule);
  EXPECT_EQ(fileman_test::Drain(*body, 4).bytes, "all of it");
  body.reset();
  EXPECT_EQ(interrupts.load(), 0);
}

}  // namespace
}  // namespace fileman
