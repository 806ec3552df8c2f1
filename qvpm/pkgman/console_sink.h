// Standard output as a sink, written in pieces: listings and dumps of a whole
// catalogue are megabytes, and gathering them first only adds to the peak.
#pragma once
#include <string>
#include <string_view>

#include "qvpm/u/console.h"
#include "qvpm/uini/sink.h"

namespace pkgman {

class ConsoleSink final : public uini::SW {
 public:
  ConsoleSink() { pending_.reserve(kPieceBytes + 4096); }
  ~ConsoleSink() override { flush(); }
  ConsoleSink(const ConsoleSink&) = delete;
  ConsoleSink& operator=(const ConsoleSink&) = delete;

  u::Error WriteString(std::string_view text) override {
    pending_.append(text);
    if (pending_.size() >= kPieceBytes) {
      flush();
    }
    return {};
  }
  void flush() {
    if (!pending_.empty()) {
      u::WriteOut(pending_);
      pending_.clear();
    }
  }

 private:
  static constexpr std::size_t kPieceBytes = 64 * 1024;
  std::string pending_;
};

}  // namespace pkgman
