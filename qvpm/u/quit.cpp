#include "qvpm/u/quit.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace u {
namespace {

// The cleanups still registered. Any thread may register or unregister one (a
// worker's object that owns a cleanup may end while the run quits), so the list
// is guarded, and the cleanup Quit is running is marked: Quit runs it outside
// the lock (it may wait for a worker that unregisters a cleanup of its own), and
// its owner, ending on another thread meanwhile, waits until it has run.
struct Registry {
  std::mutex mutex;
  std::condition_variable ran;
  std::vector<const std::function<void()>*> cleanups;
  const std::function<void()>* running = nullptr;
  std::thread::id runner;
};

// Never destroyed: static objects that own a cleanup (the run's temporary
// folder) unregister it when the process ends, after other statics are gone.
Registry& registry() {
  static Registry* const r = new Registry;
  return *r;
}

// Marks the previous cleanup as run and takes the newest off the list (a
// cleanup that quits again does not run twice); null when none is left.
const std::function<void()>* takeNewest() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.running = nullptr;
  r.ran.notify_all();
  if (r.cleanups.empty()) {
    return nullptr;
  }
  r.running = r.cleanups.back();
  r.runner = std::this_thread::get_id();
  r.cleanups.pop_back();
  return r.running;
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
  std::unique_lock<std::mutex> lock(r.mutex);
  std::erase(r.cleanups, &cleanup_);
  // Quit's own thread may end the owner from inside the cleanup; any other
  // waits, since the process ends right after the cleanups anyway.
  r.ran.wait(lock, [&] { return r.running != &cleanup_ || r.runner == std::this_thread::get_id(); });
}

}  // namespace u
