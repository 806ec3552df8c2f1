#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "qvpm/sysinfo/messagebox.h"
#include "qvpm/sysinfo/processes.h"
#include "qvpm/u/files.h"

namespace sysinfo {
namespace {

u::Error readLink(const std::string& link, std::string& target) {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (n < 0) {
    return u::Error(link + ": " + std::strerror(errno));
  }
  // readlink writes no terminating zero, so its result gives the length; the rest of the buffer
  // must not enter the path.
  target.assign(buffer.data(), static_cast<size_t>(n));
  return {};
}

// Processes from /proc; executable paths from /proc/PID/exe; SIGKILL ends a
// process as TerminateProcess does on Windows.
class PosixProcessApi final : public ProcessApi {
 public:
  u::Error listPids(std::vector<std::int32_t>& pids) override {
    DIR* proc = ::opendir("/proc");
    if (!proc) {
      return u::Error("EnumProcesses fail");
    }
    while (const dirent* entry = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      // A name such as "self" or "12a" leaves end on a letter and is passed over; "1234" is read
      // to its end and kept.
      if (*end == '\0' && pid > 0 && pid <= INT32_MAX) {
        pids.push_back(static_cast<std::int32_t>(pid));
      }
    }
    ::closedir(proc);
    return {};
  }

  u::Error exePath(std::int32_t pid, std::string& path) override {
    return readLink("/proc/" + std::to_string(pid) + "/exe", path);
  }

  u::Error terminate(std::int32_t pid) override {
    if (::kill(pid, SIGKILL) != 0) {
      return u::Error(std::strerror(errno));
    }
    return {};
  }

  bool confirm(const std::string& caption, const std::string& text) override {
    return MessageBoxOkCancel(caption, text);
  }

  void delay(int milliseconds) override { u::Delay(milliseconds); }
};

}  // namespace

ProcessApi& SystemProcessApi() {
  static PosixProcessApi api;
  return api;
}

u::Error OwnExecutablePath(std::string& path) { return readLink("/proc/self/exe", path); }

}  // namespace sysinfo
