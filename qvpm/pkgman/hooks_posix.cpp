#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qvpm/pkgman/hooks.h"
#include "qvpm/uini/fsys.h"

extern char** environ;

namespace pkgman {
namespace {

bool isExecutableFile(const std::string& native) {
  struct stat info {};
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
      const std::string candidate = (dir.empty() ? "." : dir) + "/" + word;
      if (isExecutableFile(candidate)) {
        return uini::fsys::FromNativePath(candidate);
      }
    }
    return {};
  }

  bool exists(const std::string& path) override {
    return ::access(uini::fsys::NativePath(path).c_str(), F_OK) == 0;
  }

  std::string currentDir() override {
    std::vector<char> buffer(4096);
    return ::getcwd(buffer.data(), buffer.size()) ? uini::fsys::FromNativePath(buffer.data()) : std::string();
  }

  u::Error changeDir(const std::string& dir) override {
    if (::chdir(uini::fsys::NativePath(dir).c_str()) != 0) {
      return u::Error("chdir " + dir + ": " + std::strerror(errno));
    }
    return {};
  }

  u::Error start(const std::string& program, const u::StringList& args, bool interactive, bool detached) override {
    const std::string native = uini::fsys::NativePath(program);
    std::vector<std::string> strings{native};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) {
      argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2 && !interactive; ++fd) {
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, native.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      return u::Error(std::strerror(rc));
    }
    int status = 0;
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
