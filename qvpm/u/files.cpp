// Whole-file helpers of the package manager, over the one file layer.
#include "qvpm/u/files.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "qvpm/u/disk.h"

namespace u {
namespace {

// Reads an open stream to its end, handing over each piece; closes it.
Error readAll(std::FILE* file, const std::string& path, std::string& bytes) {
  char buffer[64 * 1024];
  Error result;
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    bytes.append(buffer, n);
    if (n < sizeof buffer) {
      if (std::ferror(file)) {
        result = Error("read " + path + ": " + std::strerror(errno));
      }
      break;
    }
  }
  std::fclose(file);
  return result;
}

Error writeAll(const std::string& path, std::string_view bytes, bool sync) {
  disk::FileOut out;
  Error result = out.create(NativePath(path));
  if (!result) {
    result = out.write(bytes.data(), bytes.size());
  }
  if (!result) {
    result = out.finish(std::nullopt, std::nullopt, sync);
  }
  return result;
}

}  // namespace

void Delay(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds));
}

bool FileExists(const std::string& path) {
  disk::Kind kind = disk::Kind::Missing;
  // A path that cannot be examined (no rights, a bad name) counts as existing.
  return disk::Examine(NativePath(path), kind) || kind != disk::Kind::Missing;
}

Error CopyFile(const std::string& source, const std::string& destination) {
  std::string bytes;
  if (Error e = ReadFileBytes(source, bytes)) {
    return e;
  }
  return writeAll(destination, bytes, true);
}

Error ReplaceFile(const std::string& source, const std::string& destination) {
#ifndef _WIN32
  // The new file takes the permission bits of the one it replaces.
  disk::Status old;
  if (!disk::Stat(NativePath(destination), old) && old.kind == disk::Kind::File) {
    (void)disk::SetMode(NativePath(source), old.mode);  // a file left with its own bits still works
  }
#endif
  return disk::Rename(NativePath(source), NativePath(destination));
}

Error ReadFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::FILE* file = nullptr;
  if (Error e = disk::OpenStream(NativePath(path), "rb", file)) {
    return e;
  }
  return readAll(file, path, bytes);
}

Error WriteFileBytes(const std::string& path, std::string_view bytes) { return writeAll(path, bytes, false); }

}  // namespace u
