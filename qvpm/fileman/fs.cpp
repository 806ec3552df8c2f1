#include "qvpm/fileman/fs.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "qvpm/u/disk.h"

namespace fileman {

u::Error OpenFile(const std::string& path, const char* mode, std::FILE*& file) {
  return u::disk::OpenStream(u::NativePath(path), mode, file);
}

u::Error MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string& made) {
  u::NativePath folder;
  if (u::Error e = u::disk::MakePrivateDir(u::NativePath(parent), prefix, folder)) {
    return e;
  }
  made = folder.str();
  return {};
}

u::Error MoveReplacing(const std::string& from, const std::string& to) {
  return u::disk::Rename(u::NativePath(from), u::NativePath(to));
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  // Going through char8_t marks the bytes as UTF-8; a plain std::string would be read in the
  // active code page on Windows.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

u::Error CloseFile(std::FILE*& file) {
  if (file == nullptr) {
    return {};
  }
  const int rc = std::fclose(file);
  // Cleared even after a failed fclose, because the stream is gone either way and must not be
  // closed again.
  file = nullptr;
  return rc == 0 ? u::Error() : u::Error(std::string("close: ") + std::strerror(errno));
}

FileReader::~FileReader() { (void)close(); }  // a destructor has no one to tell

u::Error FileReader::read(char* buffer, std::size_t capacity, std::size_t& got) {
  got = std::fread(buffer, 1, capacity, file_);
  // A count of zero means the end or a failure, and only ferror tells them apart. Bytes read
  // before a failure are delivered first, as a success.
  if (got == 0 && std::ferror(file_)) {
    return u::Error(std::string("read: ") + std::strerror(errno));
  }
  return {};
}

u::Error FileReader::close() { return CloseFile(file_); }

FileWriter::~FileWriter() { (void)close(); }  // a destructor has no one to tell

u::Error FileWriter::write(const char* data, std::size_t size) {
  if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
    return u::Error(std::string("write: ") + std::strerror(errno));
  }
  return {};
}

u::Error FileWriter::close() { return CloseFile(file_); }

}  // namespace fileman
