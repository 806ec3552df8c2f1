#include "qvpm/fileman/crypt.h"

#include <algorithm>
#include <vector>

#include "deploy_settings.h"
#include "qvpm/fileman/check.h"
#include "qvpm/fileman/gcrypt_calls.h"

namespace fileman {
namespace {

constexpr std::size_t kMaxKeyLength = 255;
constexpr std::size_t kCipherChunk = 64 * 1024;

std::string_view deployedBaseKey() {
  const auto& base = deploy::kCipherBaseKey;
  return std::string_view(reinterpret_cast<const char*>(base.data()), base.size());
}

// The keystream for one remote name, as both directions use it. A cipher that
// cannot be created ends the process with "Fatal error".
std::unique_ptr<Rc4> downloadKeystream(std::string_view baseKey, std::string_view name) {
  std::unique_ptr<Rc4> cipher;
  check(Rc4::create(DeriveCipherKey(baseKey, name), cipher), kCipherCheckMessage);
  return cipher;
}

class CipherWriter : public Writer {
 public:
  CipherWriter(Writer& target, std::unique_ptr<Rc4> cipher) : target_(target), cipher_(std::move(cipher)) {}

  u::Error write(const char* data, std::size_t size) override {
    // Enciphers a copy in bounded pieces; the caller's buffer stays untouched.
    while (size > 0) {
      const std::size_t n = std::min(size, kCipherChunk);
      buffer_.assign(data, data + n);
      cipher_->apply(buffer_.data(), n);
      // The keystream has already moved past this piece when the target refuses it, so the same
      // bytes cannot be sent again through this writer.
      if (u::Error e = target_.write(buffer_.data(), n)) {
        return e;
      }
      data += n;
      size -= n;
    }
    return {};
  }

 private:
  Writer& target_;
  std::unique_ptr<Rc4> cipher_;
  std::vector<char> buffer_;
};

class CipherReader : public Reader {
 public:
  CipherReader(std::unique_ptr<Reader> source, std::unique_ptr<Rc4> cipher)
      : source_(std::move(source)), cipher_(std::move(cipher)) {}

  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    // The bytes that came with an error are deciphered too, so that the
    // keystream stays in step with what the caller received.
    u::Error e = source_->read(buffer, capacity, got);
    cipher_->apply(buffer, got);
    return e;
  }

 private:
  std::unique_ptr<Reader> source_;
  std::unique_ptr<Rc4> cipher_;
};

}  // namespace

std::string DeriveCipherKey(std::string_view baseKey, std::string_view name) {
  // Also keeps the modulo operations below from dividing by zero.
  if (name.empty() || baseKey.empty()) {
    return std::string(baseKey);
  }
  // A 16-byte base key and a 40-character name give 40 bytes, and byte 20 is base[4] ^ name[20].
  // With the cap, characters of the name past the first 255 do not affect the key.
  const std::size_t length = std::min(std::max(baseKey.size(), name.size()), kMaxKeyLength);
  std::string key(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    key[i] = static_cast<char>(baseKey[i % baseKey.size()] ^ name[i % name.size()]);
  }
  return key;
}

std::unique_ptr<Writer> CryptWriterWithKey(Writer& target, std::string_view baseKey, std::string_view name) {
  return std::make_unique<CipherWriter>(target, downloadKeystream(baseKey, name));
}

std::unique_ptr<Writer> CryptWriter(Writer& target, std::string_view name) {
  return CryptWriterWithKey(target, deployedBaseKey(), name);
}

std::unique_ptr<Reader> CryptReader(std::unique_ptr<Reader> source, std::string_view name) {
  return std::make_unique<CipherReader>(std::move(source), downloadKeystream(deployedBaseKey(), name));
}

u::Error KeystreamAt(std::string_view name, std::uint64_t offset, std::unique_ptr<Rc4>& cipher) {
  std::unique_ptr<Rc4> made;
  if (u::Error e = Rc4::create(DeriveCipherKey(deployedBaseKey(), name), made)) {
    return e;
  }
  // Scratch space whose contents do not matter, since RC4's keystream does not depend on the data.
  // An offset of 150000 is skipped in steps of 65536, 65536 and 18928; for offset 0 the buffer is
  // empty and the loop does not run.
  std::vector<char> skipped(static_cast<std::size_t>(std::min<std::uint64_t>(offset, kCipherChunk)));
  while (offset > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(offset, skipped.size()));
    made->apply(skipped.data(), n);
    offset -= n;
  }
  // Handed over only when complete; on an error the caller's cipher is left as it was.
  cipher = std::move(made);
  return {};
}

// The empty name selects the base key alone, and the cipher made with it is dropped at once.
void CheckKeystream() { downloadKeystream(deployedBaseKey(), ""); }

std::unique_ptr<Reader> CipherReaderOf(std::unique_ptr<Reader> source, std::unique_ptr<Rc4> cipher) {
  return std::make_unique<CipherReader>(std::move(source), std::move(cipher));
}

}  // namespace fileman
