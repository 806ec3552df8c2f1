// The one way the programs start a thread of their own.
#pragma once
#include <functional>
#include <thread>

namespace qv {

// Runs `work` and ends whatever it throws here (a worker reports its failures
// as values): the body of every thread the programs start.
void RunGuarded(const std::function<void()>& work) noexcept;

// What every thread start shares, whatever makes the thread: `launch` tries to
// start a thread that runs the body it is given and says whether it did (a
// launch that throws did not). The body is `work` under RunGuarded. When no
// thread was had, `inTurn` runs here under RunGuarded before the call returns
// (by default the work itself, so the caller goes on as if the thread had
// already ended). Returns whether a thread was started.
bool StartGuarded(const std::function<bool(std::function<void()> body)>& launch, const std::function<void()>& work,
                  const std::function<void()>& inTurn = nullptr);

// StartGuarded with a std::thread: returns that thread for the caller to join,
// not joinable when the work (or `inTurn`) ran here.
[[nodiscard]] std::thread StartThread(const std::function<void()>& work, const std::function<void()>& inTurn = nullptr);

}  // namespace qv
