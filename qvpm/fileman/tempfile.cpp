#include "qvpm/fileman/tempfile.h"

#include <cstdlib>
#include <system_error>

#include "qvpm/fileman/fs.h"
#include "qvpm/u/console.h"
#include "qvpm/u/quit.h"

namespace fileman {

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(PathFromUtf8(path), ec);
}

std::string MakeTempFilePath(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec) / "qvtmp";
  std::filesystem::create_directory(folder, ec);  // an existing folder is fine
  if (name.empty()) {
    return PathToUtf8(folder);
  }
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
