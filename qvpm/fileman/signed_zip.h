// The signed archive: a zip holding a payload and beside it the payload's name
// + ".sig", the raw Ed25519 signature of the payload's 20-byte SHA-1 digest.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qvpm/fileman/zip_reader.h"

namespace fileman {

inline constexpr std::uint64_t kMaxSignatureSize = 512;

// Reads an entry of a signed archive and closes the entry first, then the
// archive; close() reports the entry's error if any, else the archive's.
class rcwrap : public ReadCloser {
 public:
  rcwrap(std::unique_ptr<ZipArchive> archive, std::unique_ptr<ReadCloser> entry)
      : rcClose(std::move(archive)), rcRead(std::move(entry)) {}
  ~rcwrap() override { (void)close(); }  // a destructor has no one to tell
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    return rcRead->read(buffer, capacity, got);
  }
  u::Error close() override;

  std::unique_ptr<ZipArchive> rcClose;
  std::unique_ptr<ReadCloser> rcRead;

 private:
  bool closed_ = false;
};

// Opens the first entry named exactly `name`; `size` is its uncompressed size.
// Nothing and 0 when there is none. A failure to open it ends the process
// through check.
std::unique_ptr<ReadCloser> getZipFileReader(ZipArchive& archive, std::string_view name, std::uint64_t& size);

// Verifies and opens the payload `name` of the signed archive at `path` with
// the deployment's public key. Errors: "can't read sig" (no signature entry, or
// over 512 bytes), "unzip error" (payload missing or empty), "verify failed".
// An unreadable archive or signature ends the process with "zip read error".
u::Error ReadZipFileSigned(const std::string& path, const std::string& name, std::unique_ptr<ReadCloser>& reader);

// ReadZipFileSigned for a file that came from a source and may be anything (a
// web page in place of the archive): a file that is no zip is the error "zip
// read error", so that the caller can try the next source.
u::Error ReadDownloadedZipSigned(const std::string& path, const std::string& name, std::unique_ptr<ReadCloser>& reader);

// The same over an archive already open, with an explicit public key (tests, fuzzing).
u::Error ReadZipSignedFrom(std::unique_ptr<ZipArchive> archive, const std::string& name, std::string_view publicKey,
                           std::unique_ptr<ReadCloser>& reader);

}  // namespace fileman
