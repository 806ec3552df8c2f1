#include "common/thread/start_thread.h"

#include <system_error>

namespace qv {
namespace {

void RunGuarded(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
  }
}

}  // namespace

std::thread StartThread(const std::function<void()>& work, const std::function<void()>& inTurn) {
  try {
    // The thread gets a copy of the work: the caller's may be gone before it runs.
    return std::thread([work] { RunGuarded(work); });
  } catch (const std::system_error&) {
    // No thread to be had: the work is done now, in turn.
    RunGuarded(inTurn ? inTurn : work);
    return {};
  }
}

}  // namespace qv
