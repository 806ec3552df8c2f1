#include "qvpm/fileman/zipdir.h"

#include <system_error>
#include <vector>

#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/fileman/zip_reader.h"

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
u::Error copyEntry(ZipArchive& archive, const ZipEntry& entry, const std::string& target, std::vector<char>& buffer) {
  std::unique_ptr<ReadCloser> reader;
  if (u::Error e = archive.openEntry(entry, reader)) {
    return e;
  }
  std::FILE* raw = nullptr;
  if (u::Error e = OpenFile(target, "wb", raw)) {
    return e;
  }
  FileWriter file(raw);
  u::Error failure;
  for (;;) {
    std::size_t got = 0;
    failure = reader->read(buffer.data(), buffer.size(), got);
    if (failure || got == 0) {
      break;
    }
    if ((failure = file.write(buffer.data(), got))) {
      break;
    }
  }
  if (!failure) {
    SetOpenFileTimes(raw, entry.modified);  // errors ignored, as for times of any copy
  }
  u::Error closed = file.close();
  reader->close();
  if (failure || closed) {
    RemoveQuietly(target);
    return failure ? failure : closed;
  }
  return {};
}

// `lastParent` remembers the folder made for the previous file, so a folder of
// many files is made once.
u::Error extractFile(ZipArchive& archive, const ZipEntry& entry, const std::string& target, bool overwrite,
                     std::filesystem::path& lastParent, std::vector<char>& buffer) {
  const std::filesystem::path path = PathFromUtf8(target);
  std::error_code ec;
  if (path.parent_path() != lastParent) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      return u::Error("mkdir " + PathToUtf8(path.parent_path()) + ": " + ec.message());
    }
    lastParent = path.parent_path();
  }
  // The test costs a look-up per file (slow on some file systems); it is
  // needed only to keep an existing file or to see a link.
  if (!overwrite || kSeesLinks) {
    const auto status = std::filesystem::symlink_status(path, ec);
    const bool exists = !ec && std::filesystem::exists(status);
    if (exists && !overwrite) {
      return {};
    }
    if (std::filesystem::is_symlink(status)) {
      std::filesystem::remove(path, ec);  // never write through a link to elsewhere
    }
  }
  if (u::Error e = copyEntry(archive, entry, target, buffer)) {
    return e;
  }
  SetFileMode(target, entry.mode);
  return {};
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
  std::filesystem::path lastParent;
  std::vector<char> buffer(kCopyChunk);
  for (const ZipEntry& entry : archive->entries()) {
    std::string target;
    if (!EntryTarget(destination, entry.name, target) || (!entry.isDirectory() && target == destination)) {
      result.error = u::Error("zip: entry " + entry.name + " leaves the destination folder");
      break;
    }
    result.names.push_back(entry.name);
    if (entry.isDirectory()) {
      std::error_code ec;
      std::filesystem::create_directories(PathFromUtf8(target), ec);
      continue;
    }
    if ((result.error = extractFile(*archive, entry, target, overwrite, lastParent, buffer))) {
      break;
    }
  }
  archive->close();
  return result;
}

}  // namespace fileman
