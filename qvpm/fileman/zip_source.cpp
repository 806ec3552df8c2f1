// Byte sources for the zip reader, and the archive object over one of them.
#include <cstring>

#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/zip_reader.h"
#include "qvpm/u/disk.h"

namespace fileman {
namespace {

// Supplies archive bytes from memory or from a file and binds them to a ZipArchive. Both sources
// refuse a range that goes past their size, which the parsing code relies on for offsets it takes
// from the archive. openFile makes a file source and passes it to open, which parses the directory
// before it hands anything out, so on failure the caller's archive pointer stays as it was.
const u::Error kShortRead("zip: unexpected EOF");

class MemoryBytes : public ByteSource {
 public:
  MemoryBytes(const char* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t size() const override { return size_; }
  u::Error readAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    // Written without offset + count, which could overflow. With size 100, offset 90 and count 20,
    // 20 exceeds the remaining 10 and the read is refused.
    if (offset > size_ || count > size_ - offset) {
      return kShortRead;
    }
    // memcpy must not be given a null pointer even for zero bytes, and an empty source may have
    // one.
    if (count > 0) {
      std::memcpy(buffer, data_ + offset, count);
    }
    return {};
  }

 private:
  const char* data_;
  std::size_t size_;
};

// Owns the FILE handle. The size is the one given at construction and is not updated if the file
// changes.
class FileBytes : public ByteSource {
 public:
  FileBytes(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}
  ~FileBytes() override { (void)close(); }  // a destructor has no one to tell
  std::uint64_t size() const override { return size_; }
  u::Error readAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    if (file_ == nullptr || offset > size_ || count > size_ - offset) {
      return kShortRead;
    }
    // Consecutive reads continue where the last one stopped and need no seek.
    if (position_ != offset && !seek(offset)) {
      return u::Error("zip: seek failed");
    }
    const std::size_t got = std::fread(buffer, 1, count, file_);
    // Advanced by what was really read, so it still matches the handle after a short read.
    position_ = offset + got;
    return got == count ? u::Error() : kShortRead;
  }
  u::Error close() override {
    if (file_ == nullptr) {
      return {};
    }
    const int rc = std::fclose(file_);
    // Cleared whatever fclose returned, as the handle is gone either way; a later readAt then
    // fails and a second close does nothing.
    file_ = nullptr;
    return rc == 0 ? u::Error() : u::Error("zip: close failed");
  }

 private:
  bool seek(std::uint64_t offset) {
#ifdef _WIN32
    // long has 32 bits on Windows, so plain fseek could not reach beyond 2 GiB.
    return _fseeki64(file_, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
  }

  std::FILE* file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

}  // namespace

u::Error OpenFileSource(const std::string& path, std::unique_ptr<ByteSource>& source) {
  u::disk::Status status;
  if (u::Error e = u::disk::Stat(u::NativePath(path), status)) {
    return e;
  }
  if (status.kind != u::disk::Kind::File) {
    return u::Error("open " + path + ": " + (status.kind == u::disk::Kind::Missing ? "no such file" : "not a file"));
  }
  const std::uint64_t size = status.size;
  std::FILE* file = nullptr;
  if (u::Error e = OpenFile(path, "rb", file)) {
    return e;
  }
  source = std::make_unique<FileBytes>(file, size);
  return {};
}

std::unique_ptr<ByteSource> MemorySource(const char* data, std::size_t size) {
  return std::make_unique<MemoryBytes>(data, size);
}

u::Error ZipArchive::open(std::unique_ptr<ByteSource> source, std::unique_ptr<ZipArchive>& archive) {
  auto opened = std::unique_ptr<ZipArchive>(new ZipArchive());  // NOLINT(modernize-make-unique): private constructor
  if (u::Error e = ReadCentralDirectory(*source, opened->entries_)) {
    (void)source->close();  // only read: the read's error is the one to tell
    return e;
  }
  // Moved only now, because the parsing above and the close on failure still use the source.
  opened->source_ = std::move(source);
  archive = std::move(opened);
  return {};
}

u::Error ZipArchive::openFile(const std::string& path, std::unique_ptr<ZipArchive>& archive) {
  std::unique_ptr<ByteSource> source;
  if (u::Error e = OpenFileSource(path, source)) {
    return e;
  }
  return open(std::move(source), archive);
}

u::Error ZipArchive::close() { return source_ ? source_->close() : u::Error(); }

}  // namespace fileman
