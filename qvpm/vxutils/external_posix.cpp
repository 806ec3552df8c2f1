#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "qvpm/uini/fsys.h"
#include "qvpm/vxutils/external.h"
#include "qvpm/vxutils/spawn_posix.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace vxutils {
namespace {

class PosixRunner final : public ProcessRunner {
 public:
  u::Error runAndWait(const std::string& program, const u::StringList& args, int& exitCode) override {
    pid_t pid = 0;
    if (u::Error e = SpawnProcess(program, args, true, pid)) {
      return e;
    }
    int status = 0;
    // A signal handled in this process can interrupt the wait, so EINTR repeats it instead of
    // reporting a failure.
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        return u::Error(std::string("wait: ") + std::strerror(errno));
      }
    }
    // WEXITSTATUS has a meaning only after a normal exit, so death by a signal is returned as an
    // error first and exitCode stays untouched.
    if (WIFSIGNALED(status)) {
      return u::Error("signal " + std::to_string(WTERMSIG(status)));
    }
    exitCode = WEXITSTATUS(status);
    return {};
  }

  u::Error startDetached(const std::string& program, const u::StringList& args) override {
    pid_t pid = 0;
    return SpawnProcess(program, args, true, pid, true);
  }
};

}  // namespace

u::Error SpawnProcess(const std::string& program, const u::StringList& args, bool quiet, pid_t& pid, bool detached) {
  const std::string native = uini::fsys::NativePath(program);
  std::vector<std::string> strings{native};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(strings.size() + 1);
  for (std::string& s : strings) {
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2 && quiet; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (detached) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  }
  const int rc = posix_spawn(&pid, native.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    return u::Error("start " + native + ": " + std::strerror(rc));
  }
  return {};
}

ProcessRunner& SystemRunner() {
  static PosixRunner runner;
  return runner;
}

}  // namespace vxutils
