#include "qvpm/u/quit.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace u {
namespace {

// Never destroyed: owners with static lifetime (the run's temporary folder)
// unregister while the process's statics are torn down, in any order.
std::vector<const std::function<void()>*>& registered() {
  static auto* cleanups = new std::vector<const std::function<void()>*>();
  return *cleanups;
}

}  // namespace

void Quit(int code) {
  auto& cleanups = registered();
  while (!cleanups.empty()) {
    const std::function<void()>* cleanup = cleanups.back();
    cleanups.pop_back();  // a cleanup that quits again does not run twice
    (*cleanup)();
  }
  std::_Exit(code);
}

ExitCleanup::ExitCleanup(std::function<void()> cleanup) : cleanup_(std::move(cleanup)) {
  registered().push_back(&cleanup_);
}

ExitCleanup::~ExitCleanup() { std::erase(registered(), &cleanup_); }

}  // namespace u
