// The one way the programs start a thread of their own.
#pragma once
#include <functional>
#include <thread>

namespace qv {

// Runs `work` on a new thread and returns that thread, for the caller to join.
// Nothing the work throws leaves its thread: it ends there, quietly (a worker
// reports its failures as values). When the system gives no thread, `inTurn`
// runs here before the call returns (by default the work itself, so the caller
// goes on as if the thread had already ended) and the thread returned is not
// joinable.
[[nodiscard]] std::thread StartThread(const std::function<void()>& work, const std::function<void()>& inTurn = nullptr);

}  // namespace qv
