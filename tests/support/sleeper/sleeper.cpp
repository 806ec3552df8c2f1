// sleeper SECONDS            waits, then exits 0 (no SECONDS or an empty one: 60)
// sleeper --guard EXE SECONDS keeps one "EXE SECONDS" running: starts it again
//                            within 50 ms whenever it ends, for SECONDS in all
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
void guard(const std::string& exe, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::string line = "\"" + exe + "\" " + std::to_string(seconds);
  while (Clock::now() < end) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      std::fprintf(stderr, "guard: cannot start %s\n", exe.c_str());
      return;
    }
    while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT && Clock::now() < end) {
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}
#else
void guard(const std::string& exe, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  const std::string arg = std::to_string(seconds);
  while (Clock::now() < end) {
    const pid_t child = fork();
    if (child == 0) {
      execl(exe.c_str(), exe.c_str(), arg.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0 && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--guard") {
    guard(argv[2], std::atoi(argv[3]));
    return 0;
  }
  // An empty argument counts as none: the package manager starts programs again
  // with one empty argument.
  const int seconds = argc > 1 && argv[1][0] != '\0' ? std::atoi(argv[1]) : 60;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return 0;
}
