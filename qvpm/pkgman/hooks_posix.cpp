#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qvpm/pkgman/hooks.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/vxutils/spawn_posix.h"

namespace pkgman {
namespace {

bool isExecutableFile(const std::string& native) {
  struct stat info {};
  // Directories can carry the execute bit too, so the file type is checked as well. A symbolic
  // link counts as what it points to.
  return ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(native.c_str(), X_OK) == 0;
}

class PosixCommands final : public CommandSystem {
 public:
  std::string searchProgram(const std::string& word) override {
    if (word.find_first_of("/\\") != std::string::npos) {
      return {};  // a path is taken relative to the package folder
    }
    const char* path = std::getenv("PATH");
    for (const std::string& dir : u::Split(path ? path : "", ":")) {
      // An empty PATH element means the current directory, which ExecCommand has already set to
      // the package's folder.
      const std::string candidate = (dir.empty() ? "." : dir) + "/" + word;
      if (isExecutableFile(candidate)) {
        return uini::fsys::FromNativePath(candidate);
      }
    }
    return {};
  }

  bool exists(const std::string& path) override { return ::access(uini::fsys::NativePath(path).c_str(), F_OK) == 0; }

  std::string currentDir() override {
    std::vector<char> buffer(4096);
    // A path that does not fit the buffer gives an empty string, like any other failure.
    return ::getcwd(buffer.data(), buffer.size()) ? uini::fsys::FromNativePath(buffer.data()) : std::string();
  }

  u::Error changeDir(const std::string& dir) override {
    if (::chdir(uini::fsys::NativePath(dir).c_str()) != 0) {
      return u::Error("chdir " + dir + ": " + std::strerror(errno));
    }
    return {};
  }

  u::Error start(const std::string& program, const u::StringList& args, bool interactive, bool detached) override {
    pid_t pid = 0;
    if (u::Error e = vxutils::SpawnProcess(program, args, !interactive, pid)) {
      return e;
    }
    int status = 0;
    // A signal can interrupt the wait, so it is repeated on EINTR; another failure ends it. When
    // detached, the condition is false at once and the child runs on.
    while (!detached && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {};
  }
};

}  // namespace

CommandSystem& SystemCommands() {
  static PosixCommands commands;
  return commands;
}

}  // namespace pkgman
