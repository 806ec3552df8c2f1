#include "qvpm/fileman/tempfile.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>

#include "qvpm/fileman/fs.h"
#include "qvpm/u/console.h"
#include "qvpm/u/quit.h"

namespace fileman {
namespace {

// The run's folder, made on first use and removed at the end of the process.
// Made once even when several threads ask at the same moment; the path is
// handed out as a copy, since a quit on another thread may clear it.
class RunFolder {
 public:
  std::filesystem::path path() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (path_.empty()) {
      make();
    }
    return path_;
  }
  ~RunFolder() { remove(); }

 private:
  void make() {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
    std::string made;
    const u::Error e = ec ? u::Error(ec.message()) : MakePrivateFolder(PathToUtf8(parent), "qvtmp-", made);
    if (e) {
      u::WriteErr("Ошибка: не удалось создать временную папку: " + e.text() + "\n");
      u::Quit(1);
    }
    path_ = PathFromUtf8(made);
    atQuit_ = std::make_unique<u::ExitCleanup>([this] { remove(); });
  }
  void remove() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!path_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
      path_.clear();
    }
  }

  std::mutex mutex_;
  std::filesystem::path path_;
  std::unique_ptr<u::ExitCleanup> atQuit_;
};

RunFolder& runFolder() {
  static RunFolder folder;
  return folder;
}

}  // namespace

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(PathFromUtf8(path), ec);
}

std::string MakeTempFilePath(const std::string& name) {
  const std::filesystem::path folder = runFolder().path();
  if (name.empty()) {
    return PathToUtf8(folder);
  }
  std::error_code ec;
  const std::filesystem::path file = folder / PathFromUtf8(name);
  std::filesystem::remove(file, ec);
  ec.clear();
  const auto status = std::filesystem::symlink_status(file, ec);
  // A missing file comes back as "not found", with or without an error code.
  if (status.type() == std::filesystem::file_type::not_found) {
    return PathToUtf8(file);
  }
  std::string line = "Ошибка: временный файл уже существует:  " + PathToUtf8(file);
  if (ec) {
    line += " " + ec.message();
  }
  u::WriteErr(line + "\n");
  u::Quit(1);
}

}  // namespace fileman
