// Thin wrappers over libgcrypt for the package's primitives: SHA-1, SHA-256,
// the RC4 keystream and Ed25519 verification. The library is initialised once on
// first use.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"

namespace fileman {

using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;

// An incremental digest of one of the library's algorithms; Sha1 and Sha256
// name theirs and the size of their result.
class MessageDigest {
 public:
  MessageDigest(const MessageDigest&) = delete;
  MessageDigest& operator=(const MessageDigest&) = delete;
  void update(const char* data, std::size_t size);

 protected:
  explicit MessageDigest(int algorithm);
  ~MessageDigest();
  // The digest, into `size` bytes at `out` (zeros when the library failed).
  void read(std::uint8_t* out, std::size_t size);

 private:
  struct State;
  std::unique_ptr<State> state_;
  int algorithm_;
};

class Sha1 : public MessageDigest {
 public:
  Sha1();
  Sha1Digest finish();
};

class Sha256 : public MessageDigest {
 public:
  Sha256();
  Sha256Digest finish();
};

// The digest of bytes held in memory.
Sha1Digest Sha1Of(std::string_view bytes);
Sha256Digest Sha256Of(std::string_view bytes);

// RC4 keystream applied in place; the same call enciphers and deciphers.
class Rc4 {
 public:
  ~Rc4();
  // Fails when the library refuses the cipher or the key.
  static u::Error create(std::string_view key, std::unique_ptr<Rc4>& out);
  void apply(char* data, std::size_t size);

 private:
  Rc4() = default;
  void* handle_ = nullptr;
};

// True when `signature` is a valid pure Ed25519 signature of `message` by `publicKey`.
bool Ed25519Verify(std::string_view publicKey, std::string_view message, std::string_view signature);

// Lower-case hexadecimal of the bytes.
std::string HexLower(const std::uint8_t* bytes, std::size_t size);

// Makes sure libgcrypt is initialised; every wrapper calls it.
void ensureGcrypt();

}  // namespace fileman
