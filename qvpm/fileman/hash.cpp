#include "qvpm/fileman/hash.h"

#include <vector>

#include "qvpm/fileman/fs.h"

namespace fileman {

Sha1Digest hashReadClose(ReadCloser& reader) {
  Sha1 sha;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    std::size_t got = 0;
    u::Error e = reader.read(buffer.data(), buffer.size(), got);
    sha.update(buffer.data(), got);
    if (e || got == 0) {
      break;
    }
  }
  reader.close();
  return sha.finish();
}

std::optional<Sha1Digest> hashfileB(const std::string& path) {
  std::FILE* file = nullptr;
  if (OpenFile(path, "rb", file)) {
    return std::nullopt;
  }
  FileReader reader(file);
  return hashReadClose(reader);
}

u::Error DigestingWriter::write(const char* data, std::size_t size) {
  if (u::Error e = target_.write(data, size)) {
    return e;
  }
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
