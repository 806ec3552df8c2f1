// SHA-1 digests of files and streams (and the SHA-256 of a file).
#pragma once
#include <optional>
#include <string>

#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/stream.h"

namespace fileman {

// 40 lower-case hexadecimal digits; empty when the file cannot be opened.
std::string Hashfile(const std::string& path);
// 64 lower-case hexadecimal digits of the file's SHA-256; empty when the file
// cannot be opened.
std::string HashfileSha256(const std::string& path);
// The 20 raw bytes; none when the file cannot be opened.
std::optional<Sha1Digest> hashfileB(const std::string& path);
// The digest of everything the reader yields up to its end or first error
// (not reported); the reader is closed afterwards.
Sha1Digest hashReadClose(ReadCloser& reader);

// A writer that passes everything on to `target` and digests what `target`
// accepted, so a file's digest comes with writing it rather than from reading
// it again. `target` must outlive it.
class DigestingWriter : public Writer {
 public:
  explicit DigestingWriter(Writer& target) : target_(target) {}
  u::Error write(const char* data, std::size_t size) override;
  // 40 lower-case hexadecimal digits of everything accepted so far; once only.
  std::string hexDigest();

 private:
  Writer& target_;
  Sha1 sha_;
};

}  // namespace fileman
