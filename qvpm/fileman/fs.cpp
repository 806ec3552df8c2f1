/*
 * Converts paths, sets permission bits and reads or writes C streams for the reader and writer
 * classes. Both classes close through CloseFile, which clears the handle, so an explicit close()
 * followed by the destructor closes the stream once. The destructors drop the close error, so a
 * writer's owner has to call close() to learn that the last buffered bytes were lost.
 */
#include "qvpm/fileman/fs.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fileman {

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  // Going through char8_t marks the bytes as UTF-8; a plain std::string would be read in the
  // active code page on Windows.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

u::Error SetFileMode(const std::string& path, std::uint32_t mode) {
  std::error_code ec;
  // The mask drops the set-id and sticky bits: 04755 becomes 0755.
  const auto perms = static_cast<std::filesystem::perms>(mode & 0777);
#ifdef _WIN32
  // Windows keeps only the read-only attribute.
  const bool writable = (perms & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
  if (writable) {
    return {};  // a file we have just written is writable already
  }
  std::filesystem::permissions(PathFromUtf8(path), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove, ec);
#else
  std::filesystem::permissions(PathFromUtf8(path), perms, std::filesystem::perm_options::replace, ec);
#endif
  if (ec) {
    return u::Error("chmod " + path + ": " + ec.message());
  }
  return {};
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

FileReader::~FileReader() { close(); }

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

FileWriter::~FileWriter() { close(); }

u::Error FileWriter::write(const char* data, std::size_t size) {
  if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
    return u::Error(std::string("write: ") + std::strerror(errno));
  }
  return {};
}

u::Error FileWriter::close() { return CloseFile(file_); }

}  // namespace fileman
