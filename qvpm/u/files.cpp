// Whole-file helpers of the package manager, over the one file layer.
#include "qvpm/u/files.h"

#include <chrono>
#include <thread>

#include "qvpm/u/disk.h"

namespace u {
namespace {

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
  // The copy is made with the first piece read (or after an empty source), so
  // that a source that cannot be opened leaves no empty copy behind.
  disk::FileOut out;
  bool created = false;
  Error written;
  const auto create = [&] {
    if (!created) {
      created = true;
      written = out.create(NativePath(destination));
    }
  };
  const disk::PiecesRead read = disk::ReadPieces(NativePath(source), [&](std::string_view piece) {
    create();
    if (!written) {
      written = out.write(piece.data(), piece.size());
    }
  });
  if (read.open) {
    return read.open;
  }
  create();
  if (written) {
    return written;  // the destructor closes what was created
  }
  Error finished = out.finish(std::nullopt, std::nullopt, true);
  return read.read ? read.read : finished;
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
  const disk::PiecesRead read =
      disk::ReadPieces(NativePath(path), [&](std::string_view piece) { bytes.append(piece); });
  return read.open ? read.open : read.read;
}

Error WriteFileBytes(const std::string& path, std::string_view bytes) { return writeAll(path, bytes, false); }

}  // namespace u
