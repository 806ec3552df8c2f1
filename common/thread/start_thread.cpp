#include "common/thread/start_thread.h"

namespace qv {

void RunGuarded(const std::function<void()>& work) noexcept {
  try {
    if (work) {
      work();
    }
  } catch (...) {
  }
}

bool StartGuarded(const std::function<bool(std::function<void()> body)>& launch, const std::function<void()>& work,
                  const std::function<void()>& inTurn) {
  bool started = false;
  try {
    // The thread gets a copy of the work: the caller's may be gone before it runs.
    started = launch([work] { RunGuarded(work); });
  } catch (...) {
    started = false;  // no thread to be had (std::thread throws std::system_error)
  }
  if (!started) {
    RunGuarded(inTurn ? inTurn : work);
  }
  return started;
}

std::thread StartThread(const std::function<void()>& work, const std::function<void()>& inTurn) {
  std::thread thread;
  StartGuarded(
      [&thread](std::function<void()> body) {
        thread = std::thread(std::move(body));
        return true;
      },
      work, inTurn);
  return thread;
}

}  // namespace qv
