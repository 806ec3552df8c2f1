// Ending the process at once. The package manager stops where it stands on a
// fatal error or a declined question, without unwinding (nothing half-done
// runs on). Only what registered an ExitCleanup runs first: temporary files
// must not outlive the process on any path.
#pragma once
#include <functional>

namespace u {

// Runs the cleanups still registered, newest first, then ends the process.
[[noreturn]] void Quit(int code);

// Registers `cleanup` for Quit while it lives; its owner cleans up normally
// when its scope ends.
class ExitCleanup {
 public:
  explicit ExitCleanup(std::function<void()> cleanup);
  ~ExitCleanup();
  ExitCleanup(const ExitCleanup&) = delete;
  ExitCleanup& operator=(const ExitCleanup&) = delete;

 private:
  std::function<void()> cleanup_;
};

}  // namespace u
