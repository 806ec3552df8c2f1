/*
 * Wraps a byte source in a reader that forwards its reads and watches what arrives. Each read
 * first goes through the length check, then, if it brought bytes without an error, through the
 * rate check. A failed check sets its flag in the caller's state as well as returning an error, so
 * the caller can tell the two causes apart.
 */
#include "qvpm/fileman/transfer_guard.h"

namespace fileman {
namespace {

class GuardedReader : public Reader {
 public:
  GuardedReader(std::unique_ptr<Reader> source, std::string url, std::optional<std::uint64_t> limit, GuardState& state,
                StallRule rule, SteadyClock clock)
      : source_(std::move(source)),
        url_(std::move(url)),
        limit_(limit),
        state_(state),
        rule_(rule),
        clock_(std::move(clock)) {
    windowStart_ = clock_();
  }

  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    // With limit 100 and 96 bytes read, a request for 50 is cut to 5; if all 5 come, 4 are handed
    // out along with the error.
    if (limit_ && capacity > *limit_ - total_ + 1) {
      // One byte past the limit is enough to tell an over-long body.
      capacity = static_cast<std::size_t>(*limit_ - total_ + 1);
    }
    u::Error e = source_->read(buffer, capacity, got);
    total_ += got;
    if (limit_ && total_ > *limit_) {
      state_.overlong = true;
      got = static_cast<std::size_t>(got - (total_ - *limit_));
      return u::Error("Get \"" + url_ + "\": more bytes than the archive's " + std::to_string(*limit_));
    }
    // The end of input skips the rate check, so a short body is no stall.
    if (e || got == 0) {
      return e;
    }
    return checkRate(got);
  }

 private:
  u::Error checkRate(std::size_t got) {
    inWindow_ += got;
    const auto now = clock_();
    // Tested before the time: a read that completes the byte count late still opens a new window.
    if (inWindow_ >= rule_.bytes) {
      windowStart_ = now;  // enough came: a new window begins
      inWindow_ = 0;
      return {};
    }
    if (now - windowStart_ >= rule_.window) {
      state_.stalled = true;
      return u::Error("Get \"" + url_ + "\": the source delivers too slowly");
    }
    return {};
  }

  std::unique_ptr<Reader> source_;
  std::string url_;
  std::optional<std::uint64_t> limit_;
  GuardState& state_;
  StallRule rule_;
  SteadyClock clock_;
  std::chrono::steady_clock::time_point windowStart_;
  std::uint64_t inWindow_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace

std::unique_ptr<Reader> GuardTransfer(std::unique_ptr<Reader> source, std::string url,
                                      std::optional<std::uint64_t> limit, GuardState& state, StallRule rule,
                                      SteadyClock clock) {
  if (!clock) {
    clock = [] { return std::chrono::steady_clock::now(); };
  }
  return std::make_unique<GuardedReader>(std::move(source), std::move(url), limit, state, rule, std::move(clock));
}

}  // namespace fileman
