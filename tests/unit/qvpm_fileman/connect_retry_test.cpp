// The second try of a connection that timed out: made only when other
// transfers were under way, and only after they have their answers.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "qvpm/fileman/connect_retry.h"
#include "qvpm/fileman/console_progress.h"
#include "qvpm/fileman/http_errors.h"
#include "qvpm/u/console.h"

namespace fileman {
namespace {

// The error a transfer gives when its connection times out; IsConnectTimeout recognises it by its
// reason.
u::Error timedOut(const std::string& url) {
  return u::Error(TransferFailure(url, NetReason::kConnectTimeout, "curl 28"));
}

// The lambda takes the place of the transfer and counts its calls. The timeout must come back to
// the caller unchanged in kind after a single call.
TEST(ConnectRetry, ATimeoutWithNothingElseUnderWayIsNotTriedAgain) {
  int calls = 0;
  std::unique_ptr<HttpResponse> response;
  const u::Error e =
      HttpGetAmongOthers("http://a/x", {}, response, u::Console(),
                         [&](const std::string& url, const HttpRequest&, std::unique_ptr<HttpResponse>&) {
                           ++calls;
                           return timedOut(url);
                         });
  EXPECT_TRUE(IsConnectTimeout(e));
  EXPECT_EQ(calls, 1);
}

// A one-time signal between the test's threads.
class Signal {
 public:
  // The flag is set under the mutex, so a waiter cannot check it, miss the notification and then
  // sleep for good. It stays set, so a wait that begins after the signal returns at once.
  void count_down() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// The two signals fix the order: the first transfer is under way, the second times out, the first
// gets its answer, and the second is tried again.
TEST(ConnectRetry, ATimeoutAmongOthersIsTriedAgainOnceTheyHaveTheirAnswers) {
  Signal firstIn, secondFailed;
  std::atomic<bool> firstAnswered{false};
  int secondCalls = 0;
  bool othersDoneAtRetry = false;
  std::thread first([&] {
    std::unique_ptr<HttpResponse> response;
    const u::Error e = HttpGetAmongOthers(
        "http://a/1", {}, response, u::Console(), [&](const std::string&, const HttpRequest&, auto&) {
          firstIn.count_down();
          secondFailed.wait();  // still waiting for its answer when the other times out
          firstAnswered = true;
          return u::Error();
        });
    EXPECT_FALSE(e);
  });
  // Without this wait the second transfer could time out before the first has begun, and then it
  // would not be tried again.
  firstIn.wait();
  std::unique_ptr<HttpResponse> response;
  u::Transcript told;  // the second try's debugging line is the transfer's, not the console's
  const u::Error e =
      HttpGetAmongOthers("http://a/2", {}, response, told, [&](const std::string& url, const HttpRequest&, auto&) {
        if (++secondCalls == 1) {
          secondFailed.count_down();
          return timedOut(url);
        }
        // Noted during the retry itself; after the join the flag would be true whatever the order
        // had been.
        othersDoneAtRetry = firstAnswered.load();
        return u::Error();
      });
  first.join();
  EXPECT_FALSE(e) << e.text();
  EXPECT_EQ(secondCalls, 2);
  EXPECT_TRUE(othersDoneAtRetry);
  EXPECT_EQ(told.pieces(), (std::vector<std::pair<bool, std::string>>{
                               {true, "connect: trying again once the other transfers have started: http://a/2 \n"}}));
}

// A refused connection, a failure given only as text and no error at all must each be told apart
// from a timeout.
TEST(ConnectRetry, OtherFailuresAreNotTriedAgain) {
  EXPECT_FALSE(IsConnectTimeout(u::Error(TransferFailure("http://a/x", NetReason::kRefused, "curl 7"))));
  EXPECT_FALSE(IsConnectTimeout(u::Error("Get \"http://a/x\": the source delivers too slowly")));
  EXPECT_FALSE(IsConnectTimeout(u::Error()));
}

// Amounts are in units of 1 << 20 bytes, so 3 << 19 is 1.5 and a quarter of 6.0. The percentage
// comes from the bytes, not the rounded amounts: 1000 of 1000 shows 0.0 but 100%. When more
// arrives than expected, 7 of 6, the percentage stops at 100 and the amount does not.
TEST(ConsoleProgress, ArrivedTextTable) {
  struct Case {
    std::uint64_t arrived, whole;
    const char* text;
  } cases[] = {
      {0, 6u << 20, "0.0 of 6.0 MiB (0%)"},          {3u << 19, 6u << 20, "1.5 of 6.0 MiB (25%)"},
      {6u << 20, 6u << 20, "6.0 of 6.0 MiB (100%)"}, {1000, 1000, "0.0 of 0.0 MiB (100%)"},
      {7u << 20, 6u << 20, "7.0 of 6.0 MiB (100%)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArrivedText(c.arrived, c.whole), c.text) << c.arrived << " " << c.whole;
  }
}

}  // namespace
}  // namespace fileman
