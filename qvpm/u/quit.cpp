#include "qvpm/u/quit.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace u {
namespace {

// The cleanups still registered; a mutex because a thread of a download may
// register one (the run's temporary folder made on first use).
struct Registry {
  std::mutex mutex;
  std::vector<const std::function<void()>*> cleanups;
};

// Never destroyed: static objects that own a cleanup (the run's temporary
// folder) unregister it when the process ends, after other statics are gone.
Registry& registry() {
  static Registry* const r = new Registry;
  return *r;
}

// The newest cleanup, taken off the list; null when none is left.
const std::function<void()>* takeNewest() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.cleanups.empty()) {
    return nullptr;
  }
  const std::function<void()>* cleanup = r.cleanups.back();
  r.cleanups.pop_back();  // a cleanup that quits again does not run twice
  return cleanup;
}

}  // namespace

void Quit(int code) {
  while (const std::function<void()>* cleanup = takeNewest()) {
    (*cleanup)();
  }
  std::_Exit(code);
}

ExitCleanup::ExitCleanup(std::function<void()> cleanup) : cleanup_(std::move(cleanup)) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.cleanups.push_back(&cleanup_);
}

ExitCleanup::~ExitCleanup() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::erase(r.cleanups, &cleanup_);
}

}  // namespace u
