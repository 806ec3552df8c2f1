#include "qvpm/fileman/zipdir.h"

#include <vector>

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

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Windows drops trailing dots and blanks of a path element, so "..." or ".. "
// could act as ".."; such elements are refused everywhere.
bool suspiciousElement(std::string_view element) {
  return element != "." && element != ".." && !element.empty() && (element.back() == '.' || element.back() == ' ');
}

// `buffer` is shared by all entries: one allocation per archive, not per file.
// The file counts as written only when every step to its close succeeded: a
// full disk may show first at the close, or when the times are set.
u::Error copyEntry(ZipArchive& archive, const ZipEntry& entry, const u::NativePath& target, std::vector<char>& buffer) {
  std::unique_ptr<ReadCloser> reader;
  if (u::Error e = archive.openEntry(entry, reader)) {
    return e;
  }
  u::Error failure;
  {
    // Closed at the end of this block: Windows does not delete a file that
    // is still open.
    u::disk::FileOut file;
    failure = file.create(target);
    while (!failure) {
      std::size_t got = 0;
      failure = reader->read(buffer.data(), buffer.size(), got);
      if (failure || got == 0) {
        break;
      }
      failure = file.write(buffer.data(), got);
    }
    if (!failure) {
      failure = file.finish(entry.modified, entry.mode, u::disk::SyncsEachFile());
    }
  }
  (void)reader->close();  // a damaged entry showed in its last read
  if (failure) {
    (void)u::disk::RemoveFile(target);  // the copy's own error is the one to report
  }
  return failure;
}

// `lastParent` remembers the folder made for the previous file, so a folder of
// many files is made once.
u::Error extractFile(ZipArchive& archive, const ZipEntry& entry, const u::NativePath& target, bool overwrite,
                     u::NativePath& lastParent, std::vector<char>& buffer) {
  const u::NativePath parent = target.parent();
  if (parent != lastParent) {
    if (u::Error e = u::disk::MakeDirs(parent)) {
      return e;
    }
    lastParent = parent;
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
  return copyEntry(archive, entry, target, buffer);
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
  u::NativePath lastParent;
  std::vector<char> buffer(kCopyChunk);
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
    if ((result.error = extractFile(*archive, entry, u::NativePath(target), overwrite, lastParent, buffer))) {
      break;
    }
  }
  (void)archive->close();  // only read: what the read found is what counts
  return result;
}

}  // namespace fileman
