// Our zip reader over zlib. The archive is read through its central directory
// (zip64 included); entries are stored or deflated and streamed, never held
// whole in memory; each entry's CRC-32 and size are checked when its content
// has been read to the end.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qvpm/fileman/stream.h"

namespace fileman {

// Random access to the archive's bytes: a file or a buffer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Reads exactly `count` bytes at `offset`, or fails.
  virtual u::Error readAt(std::uint64_t offset, char* buffer, std::size_t count) = 0;
  virtual u::Error close() { return {}; }
};

u::Error OpenFileSource(const std::string& path, std::unique_ptr<ByteSource>& source);
// The bytes must outlive the source.
std::unique_ptr<ByteSource> MemorySource(const char* data, std::size_t size);

struct ZipEntry {
  std::string name;  // as stored: forward slashes, directories end in "/"
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint64_t localHeaderOffset = 0;
  std::int64_t modified = 0;  // seconds since 1970, UTC
  std::uint32_t mode = 0644;  // permission bits
  bool isDirectory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
};

class ZipArchive {
 public:
  // Reads the central directory. Error "zip: not a valid zip file" (or a more
  // precise "zip: ..." text) for anything that is not a readable archive.
  static u::Error open(std::unique_ptr<ByteSource> source, std::unique_ptr<ZipArchive>& archive);
  static u::Error openFile(const std::string& path, std::unique_ptr<ZipArchive>& archive);

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // A reader of the entry's uncompressed content; it must not outlive the archive.
  u::Error openEntry(const ZipEntry& entry, std::unique_ptr<ReadCloser>& reader);
  u::Error close();

 private:
  std::unique_ptr<ByteSource> source_;
  std::vector<ZipEntry> entries_;
};

// Parses the central directory of `source` into `entries` (zip_directory.cpp).
u::Error ReadCentralDirectory(ByteSource& source, std::vector<ZipEntry>& entries);
// A reader of one entry's content starting at `dataOffset` (zip_entry_stream.cpp).
std::unique_ptr<ReadCloser> EntryStream(ByteSource& source, const ZipEntry& entry, std::uint64_t dataOffset);

}  // namespace fileman
