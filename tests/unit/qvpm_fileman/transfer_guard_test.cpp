// The stall rule measured on a clock the test moves: a source is given up when
// a window ends with less than the rule's bytes, however steadily it trickles.
#include <gtest/gtest.h>

#include <vector>

#include "qvpm/fileman/transfer_guard.h"

namespace fileman {
namespace {

using namespace std::chrono_literals;

// Each read yields the next piece's size of 'x' bytes and moves the clock by
// the piece's delay first; then the end.
struct Piece {
  std::size_t bytes;
  std::chrono::steady_clock::duration delay;
};

class Trickle : public Reader {
 public:
  Trickle(std::vector<Piece> pieces, std::chrono::steady_clock::time_point& now)
      : pieces_(std::move(pieces)), now_(now) {}
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    if (next_ == pieces_.size()) {
      return {};
    }
    now_ += pieces_[next_].delay;
    got = std::min(capacity, pieces_[next_++].bytes);
    std::fill_n(buffer, got, 'x');
    return {};
  }

 private:
  std::vector<Piece> pieces_;
  std::size_t next_ = 0;
  std::chrono::steady_clock::time_point& now_;
};

TEST(TransferGuard, SlowSourcesAreGivenUpFastOnesAreNot) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::uint64_t delivered;  // bytes passed on before the end or the failure
    bool stalled;
  };
  const std::vector<Piece> trickle(40, Piece{1, 1s});
  std::vector<Piece> steady(10, Piece{2048, 20s});
  std::vector<Piece> burstThenTrickle{{4096, 0s}};
  burstThenTrickle.insert(burstThenTrickle.end(), 40, Piece{10, 1s});
  const std::vector<Case> cases = {
      {"a byte a second", trickle, 30, true},
      {"2 KiB every 20 s", steady, 20480, false},
      {"fast, then a trickle", burstThenTrickle, 4096 + 300, true},
      {"a byte every 29 s", {{1, 29s}, {1, 29s}}, 2, true},
      {"short and done", {{100, 1s}}, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::chrono::steady_clock::time_point now{};
    GuardState state;
    const auto reader = GuardTransfer(std::make_unique<Trickle>(c.pieces, now), "http://a/x", std::nullopt, state,
                                      StallRule{30s, 1024}, [&] { return now; });
    std::uint64_t delivered = 0;
    u::Error e;
    char buffer[4096];
    for (std::size_t got = 1; got != 0 && !e;) {
      e = reader->read(buffer, sizeof buffer, got);
      delivered += got;
    }
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(state.stalled, c.stalled);
    EXPECT_EQ(e.text(), c.stalled ? "Get \"http://a/x\": the source delivers too slowly" : "");
  }
}

TEST(TransferGuard, NothingPastTheLimitIsPassedOn) {
  std::chrono::steady_clock::time_point now{};
  GuardState state;
  const auto reader = GuardTransfer(std::make_unique<Trickle>(std::vector<Piece>{{3000, 0s}, {3000, 0s}}, now),
                                    "http://a/x", 4000, state);
  char buffer[8192];
  std::uint64_t delivered = 0;
  u::Error e;
  for (std::size_t got = 1; got != 0 && !e;) {
    e = reader->read(buffer, sizeof buffer, got);
    delivered += got;
  }
  EXPECT_EQ(delivered, 4000u);
  EXPECT_TRUE(state.overlong);
  EXPECT_EQ(e.text(), "Get \"http://a/x\": more bytes than the archive's 4000");
}

}  // namespace
}  // namespace fileman
