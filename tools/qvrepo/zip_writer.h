// Writing zip archives: stored or deflated entries streamed into a sink, with
// modification times, permission bits and zip64 records where sizes or
// offsets need them (or when asked, so tests can make small zip64 archives).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qvpm/fileman/stream.h"

namespace qvrepo {

// Where the archive goes: appended to, with headers patched afterwards.
class ZipSink {
 public:
  virtual ~ZipSink() = default;
  virtual u::Error append(const char* data, std::size_t size) = 0;
  virtual u::Error patch(std::uint64_t offset, const char* data, std::size_t size) = 0;
  virtual std::uint64_t position() const = 0;
};

class StringSink : public ZipSink {
 public:
  u::Error append(const char* data, std::size_t size) override;
  u::Error patch(std::uint64_t offset, const char* data, std::size_t size) override;
  std::uint64_t position() const override { return bytes.size(); }
  std::string bytes;
};

class FileSink : public ZipSink {
 public:
  static u::Error create(const std::string& path, std::unique_ptr<FileSink>& sink);
  ~FileSink() override;
  u::Error append(const char* data, std::size_t size) override;
  u::Error patch(std::uint64_t offset, const char* data, std::size_t size) override;
  std::uint64_t position() const override { return position_; }
  u::Error close();

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t position_ = 0;
};

struct ZipItem {
  std::string name;
  std::uint32_t mode = 0644;
  std::int64_t modified = 1700000000;  // seconds since 1970, UTC
  bool deflate = true;
  bool zip64 = false;       // zip64 fields even for a small entry
  bool corruptCrc = false;  // record a wrong CRC-32 (tests of the reader)
};

class ZipWriter {
 public:
  explicit ZipWriter(ZipSink& sink) : sink_(sink) {}
  u::Error addDirectory(ZipItem item);
  u::Error addStream(const ZipItem& item, fileman::Reader& content);
  u::Error addBytes(const ZipItem& item, std::string_view bytes);
  // Writes the central directory and the end records (zip64 ones when needed or asked).
  u::Error finish(bool zip64End = false);

 private:
  struct Written {
    ZipItem item;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0, uncompressed = 0, offset = 0;
  };
  static void putSharedFields(std::string& header, const Written& entry, bool zip64, std::size_t extraSize);
  u::Error writeLocalHeader(const Written& entry);
  u::Error writeCentralHeader(const Written& entry);
  u::Error copyContent(Written& entry, fileman::Reader& content);

  ZipSink& sink_;
  std::vector<Written> written_;
};

}  // namespace qvrepo
