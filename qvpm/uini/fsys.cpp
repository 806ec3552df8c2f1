// The calls of the INI library, over the package manager's one file layer:
// the conversion between the host's form of a path and the native one, reads,
// atomic writes and folders.
#include <atomic>
#include <cstddef>

#include "qvpm/u/disk.h"
#include "qvpm/uini/fsys.h"

#ifdef _WIN32
#include <process.h>
#define QV_PID _getpid()
#else
#include <unistd.h>
#define QV_PID ::getpid()
#endif

namespace uini::fsys {

std::string NativePath(std::string_view path) { return u::HostPath(std::string(path)).native().str(); }

std::string FromNativePath(std::string_view path) {
  return u::HostPath::FromNative(u::NativePath(std::string(path))).str();
}

ReadOutcome ReadChunks(const std::string& path, const std::function<void(std::string_view)>& take) {
  const u::disk::PiecesRead read = u::disk::ReadPieces(u::HostPath(path).native(), take);
  ReadOutcome outcome;
  outcome.openError = read.open;
  outcome.readError = read.read;
  return outcome;
}

ReadOutcome ReadWhole(const std::string& path, std::string& bytes) {
  bytes.clear();
  // Room for the whole file at once: growing by doubling would copy it and
  // could hold twice its size at the peak.
  u::disk::Status status;
  if (!u::disk::Stat(u::HostPath(path).native(), status) && status.kind == u::disk::Kind::File) {
    bytes.reserve(static_cast<std::size_t>(status.size));
  }
  return ReadChunks(path, [&](std::string_view chunk) { bytes.append(chunk); });
}

u::Error Examine(const std::string& path, Kind& kind) {
  u::disk::Status status;
  if (u::Error e = u::disk::Stat(u::HostPath(path).native(), status)) {
    return e;
  }
  kind = status.kind == u::disk::Kind::Missing     ? Kind::Missing
         : status.kind == u::disk::Kind::Directory ? Kind::Directory
                                                   : Kind::File;
  return {};
}

u::Error WriteAtomic(const std::string& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const u::NativePath target = u::HostPath(path).native();
  const u::NativePath temp(TemporaryNameFor(target.str(), static_cast<unsigned long>(QV_PID), counter++));
  u::disk::FileOut out;
  u::Error result = out.create(temp);
  if (!result) {
    result = out.write(bytes.data(), bytes.size());
  }
  if (!result) {
    result = out.finish(std::nullopt, std::nullopt, true);
  }
  if (!result) {
    result = u::disk::Rename(temp, target);
  }
  if (result) {
    (void)u::disk::RemoveFile(temp);  // the write's own error is the one to report
  }
  return result;
}

u::Error MakeDirs(const std::string& path) { return u::disk::MakeDirs(u::HostPath(path).native()); }

void RemoveQuiet(const std::string& path) { (void)u::disk::RemoveFile(u::HostPath(path).native()); }

}  // namespace uini::fsys
