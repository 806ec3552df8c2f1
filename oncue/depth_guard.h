// Counts levels of nesting for the lifetime of a scope (recursion bounds).
#pragma once

namespace oncue {

class DepthGuard {
 public:
  explicit DepthGuard(int& depth, int levels = 1) : depth_(depth), levels_(levels) { depth_ += levels_; }
  ~DepthGuard() { depth_ -= levels_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
  int levels_;
};

}  // namespace oncue
