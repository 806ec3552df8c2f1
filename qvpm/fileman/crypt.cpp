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

class CipherWriter : public Writer {
 public:
  CipherWriter(Writer& target, std::unique_ptr<Rc4> cipher) : target_(target), cipher_(std::move(cipher)) {}

  u::Error write(const char* data, std::size_t size) override {
    // Enciphers a copy in bounded pieces; the caller's buffer stays untouched.
    while (size > 0) {
      const std::size_t n = std::min(size, kCipherChunk);
      buffer_.assign(data, data + n);
      cipher_->apply(buffer_.data(), n);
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

}  // namespace

std::string DeriveCipherKey(std::string_view baseKey, std::string_view name) {
  if (name.empty() || baseKey.empty()) {
    return std::string(baseKey);
  }
  const std::size_t length = std::min(std::max(baseKey.size(), name.size()), kMaxKeyLength);
  std::string key(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    key[i] = static_cast<char>(baseKey[i % baseKey.size()] ^ name[i % name.size()]);
  }
  return key;
}

std::unique_ptr<Writer> CryptWriterWithKey(Writer& target, std::string_view baseKey, std::string_view name) {
  checkMessage() = "Fatal error";
  std::unique_ptr<Rc4> cipher;
  check(Rc4::create(DeriveCipherKey(baseKey, name), cipher));
  return std::make_unique<CipherWriter>(target, std::move(cipher));
}

std::unique_ptr<Writer> CryptWriter(Writer& target, std::string_view name) {
  const auto& base = deploy::kCipherBaseKey;
  return CryptWriterWithKey(target, std::string_view(reinterpret_cast<const char*>(base.data()), base.size()), name);
}

}  // namespace fileman
