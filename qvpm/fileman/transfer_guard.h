// What a transfer's body may do before it is given up: bring too little for
// too long (a trickle keeps a silent-read timeout from ever firing), or run past
// the archive's known length (a body without end, a wrong Content-Length). Both
// checks sit between the HTTP response and everything that follows it, the
// same on every platform.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qvpm/fileman/stream.h"

namespace fileman {

// A source that brings fewer than `bytes` within `window` has stalled. The
// clients' own silent-read limit (kStallSeconds) bounds every single read, so
// the rule is checked at least that often.
struct StallRule {
  std::chrono::steady_clock::duration window = std::chrono::seconds(30);
  std::uint64_t bytes = 1024;
};

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

struct GuardState {
  bool stalled = false;   // the rule gave the source up
  bool overlong = false;  // the body went past the known length
};

// Reads `source` through the rule: once a window ends with fewer bytes than
// the rule asks, the read fails with "Get \"<url>\": the source delivers too
// slowly" and `state.stalled` is set. With `limit`, a body that goes beyond
// `limit` bytes fails with "Get \"<url>\": more bytes than the archive's
// <limit>" and `state.overlong` is set. `clock` stands in for the steady clock
// in tests; `state` must outlive the reader.
std::unique_ptr<Reader> GuardTransfer(std::unique_ptr<Reader> source, std::string url,
                                      std::optional<std::uint64_t> limit, GuardState& state, StallRule rule = {},
                                      SteadyClock clock = {});

}  // namespace fileman
