#include "qvpm/fileman/zipdir.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "qvpm/fileman/aside_folders.h"
#include "qvpm/fileman/file_closer.h"
#include "qvpm/fileman/zip_reader.h"
#include "qvpm/u/disk.h"

namespace fileman {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
// The C++ runtime of the Windows build follows links when it asks for a
// file's status, so it never reports one to remove.
constexpr bool kSeesLinks = false;
#else
constexpr char kSeparator = '/';
constexpr bool kSeesLinks = true;
#endif
constexpr std::size_t kCopyChunk = 256 * 1024;
// Threads that finish the written files where each is flushed as it closes:
// the writer goes on while the flushes wait for the disk, and several under
// way at once let the file system commit them together. Where files are only
// closed (the volume is synced once, after the unpacking), the hand-over cost
// more than the close: 20,000 small files took 1.18 times as long on four
// threads, 1.10 on one, so there they are finished in turn.
constexpr int kCloseThreads = 4;
int closeThreads() { return u::disk::SyncsEachFile() ? kCloseThreads : 0; }
// Written files not yet finished, at most: each holds an open handle, and
// Windows and wine bound the handles of a process.
constexpr std::size_t kFilesInFlight = 32;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Windows drops trailing dots and blanks of a path element, so "..." or ".. "
// could act as ".."; such elements are refused everywhere.
bool suspiciousElement(std::string_view element) {
  return element != "." && element != ".." && !element.empty() && (element.back() == '.' || element.back() == ' ');
}

// What every entry of one archive shares: one copy buffer (one allocation per
// archive, not per file), the closer of the written files, the identities of
// the files handed to it, and the folder made for the previous file (a folder
// of many files is made once).
struct Extraction {
  std::vector<char> buffer = std::vector<char>(kCopyChunk);
  std::unordered_set<std::string> written;
  u::NativePath lastParent;
  FileCloser closer{closeThreads(), kFilesInFlight};
};

// The file counts as written only when every step to its close succeeded: a
// full disk may show first at the close, or when the times are set; the
// closer reports those steps.
u::Error copyEntry(ZipArchive& archive, const ZipEntry& entry, const u::NativePath& target, Extraction& x) {
  std::unique_ptr<ReadCloser> reader;
  if (u::Error e = archive.openEntry(entry, reader)) {
    return e;
  }
  auto file = std::make_unique<u::disk::FileOut>();
  u::Error failure = file->create(target);
  while (!failure) {
    std::size_t got = 0;
    failure = reader->read(x.buffer.data(), x.buffer.size(), got);
    if (failure || got == 0) {
      break;
    }
    failure = file->write(x.buffer.data(), got);
  }
  (void)reader->close();  // a damaged entry showed in its last read
  if (failure) {
    file.reset();                       // closed first: Windows does not delete a file that is still open
    (void)u::disk::RemoveFile(target);  // the copy's own error is the one to report
    return failure;
  }
  x.closer.hand({std::move(file), target, entry.modified, entry.mode, u::disk::SyncsEachFile()});
  return {};
}

u::Error extractFile(ZipArchive& archive, const ZipEntry& entry, const u::NativePath& target, bool overwrite,
                     Extraction& x) {
  // A name the archive holds twice waits until its first copy is finished:
  // Windows opens no file that is still open unshared, and the later copy's
  // times and mode are the ones to stay.
  if (!x.written.insert(PathIdentity(target.str())).second) {
    if (u::Error e = x.closer.wait()) {
      return e;
    }
  }
  const u::NativePath parent = target.parent();
  if (parent != x.lastParent) {
    if (u::Error e = u::disk::MakeDirs(parent)) {
      return e;
    }
    x.lastParent = parent;
  }
  // The test costs a look-up per file (slow on some file systems); it is
  // needed only to keep an existing file or to see a link.
  if (!overwrite || kSeesLinks) {
    u::disk::Kind kind = u::disk::Kind::Missing;
    if (u::Error e = u::disk::Examine(target, kind)) {
      return e;
    }
    if (kind != u::disk::Kind::Missing && !overwrite) {
      return {};
    }
    if (kind == u::disk::Kind::Link) {
      if (u::Error e = u::disk::RemoveFile(target)) {  // never write through a link to elsewhere
        return e;
      }
    }
  }
  return copyEntry(archive, entry, target, x);
}

}  // namespace

bool EntryTarget(const std::string& destination, const std::string& name, std::string& target) {
  if (name.empty() || isSeparator(name.front()) || name.find(':') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return false;
  }
  std::vector<std::string_view> kept;
  std::string_view rest(name);
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !isSeparator(rest[end])) {
      ++end;
    }
    const std::string_view element = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (suspiciousElement(element)) {
      return false;
    }
    if (element == "..") {
      if (kept.empty()) {
        return false;
      }
      kept.pop_back();
    } else if (!element.empty() && element != ".") {
      kept.push_back(element);
    }
  }
  target = destination;
  for (std::string_view element : kept) {
    if (!target.empty() && !isSeparator(target.back())) {
      target += kSeparator;
    }
    target += element;
  }
  return true;
}

UnzipResult Unzip(const std::string& archivePath, const std::string& destination, bool overwrite) {
  UnzipResult result;
  std::unique_ptr<ZipArchive> archive;
  if ((result.error = ZipArchive::openFile(archivePath, archive))) {
    return result;
  }
  Extraction x;
  for (const ZipEntry& entry : archive->entries()) {
    std::string target;
    if (!EntryTarget(destination, entry.name, target) || (!entry.isDirectory() && target == destination)) {
      result.error = u::Error("zip: entry " + entry.name + " leaves the destination folder");
      break;
    }
    result.names.push_back(entry.name);
    if (entry.isDirectory()) {
      if ((result.error = u::disk::MakeDirs(u::NativePath(target)))) {
        break;
      }
      continue;
    }
    if ((result.error = extractFile(*archive, entry, u::NativePath(target), overwrite, x)) || x.closer.failed()) {
      break;
    }
  }
  // Every file finished before the result counts. A failed finish belongs to
  // an earlier entry than any failure of the loop, so its error is the one.
  if (u::Error closed = x.closer.wait()) {
    result.error = std::move(closed);
  }
  (void)archive->close();  // only read: what the read found is what counts
  return result;
}

}  // namespace fileman
