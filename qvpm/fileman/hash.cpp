/*
 * Digests files and streams in chunks, and data on its way to a writer. The file functions open
 * the path and share one read loop, which also closes the reader. An empty result means the open
 * failed; a read error still yields a digest, of the bytes before it.
 */
#include "qvpm/fileman/hash.h"

#include <vector>

#include "qvpm/fileman/fs.h"

namespace fileman {

namespace {

template <class Digest>
auto digestReadClose(ReadCloser& reader) {
  Digest sha;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    std::size_t got = 0;
    u::Error e = reader.read(buffer.data(), buffer.size(), got);
    // Bytes delivered together with an error still count, so the update precedes the check.
    sha.update(buffer.data(), got);
    if (e || got == 0) {
      break;
    }
  }
  (void)reader.close();  // only read: the digest of what was read is the result
  return sha.finish();
}

}  // namespace

Sha1Digest hashReadClose(ReadCloser& reader) { return digestReadClose<Sha1>(reader); }

std::optional<Sha1Digest> hashfileB(const std::string& path) {
  std::FILE* file = nullptr;
  if (OpenFile(path, "rb", file)) {
    return std::nullopt;
  }
  FileReader reader(file);
  return hashReadClose(reader);
}

std::string HashfileSha256(const std::string& path) {
  std::FILE* file = nullptr;
  if (OpenFile(path, "rb", file)) {
    return {};
  }
  FileReader reader(file);
  const Sha256Digest digest = digestReadClose<Sha256>(reader);
  return HexLower(digest.data(), digest.size());
}

u::Error DigestingWriter::write(const char* data, std::size_t size) {
  if (u::Error e = target_.write(data, size)) {
    return e;
  }
  // Reached only after the target took the bytes: a failed write leaves the digest as it was.
  sha_.update(data, size);
  return {};
}

std::string DigestingWriter::hexDigest() {
  const Sha1Digest digest = sha_.finish();
  return HexLower(digest.data(), digest.size());
}

std::string Hashfile(const std::string& path) {
  const std::optional<Sha1Digest> digest = hashfileB(path);
  return digest ? HexLower(digest->data(), digest->size()) : std::string();
}

}  // namespace fileman
