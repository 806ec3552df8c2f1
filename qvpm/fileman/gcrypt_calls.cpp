/*
 * Computes SHA digests, applies RC4 and checks Ed25519 signatures through libgcrypt. The digest
 * constructor, Rc4::create and Ed25519Verify call ensureGcrypt before they use the library, so
 * callers need no set-up of their own. A digest takes any number of updates and ends with finish;
 * library handles belong to the wrapping objects, whose destructors release them.
 */
#include "qvpm/fileman/gcrypt_calls.h"

#include <gcrypt.h>

namespace fileman {

void ensureGcrypt() {
  // A local static is initialised once even when several threads arrive together. The version
  // check must come first because it sets up the library, and INITIALIZATION_FINISHED last.
  static const bool ready = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)ready;
}

struct MessageDigest::State {
  gcry_md_hd_t handle = nullptr;
};

MessageDigest::MessageDigest(int algorithm) : state_(std::make_unique<State>()), algorithm_(algorithm) {
  ensureGcrypt();
  gcry_md_open(&state_->handle, algorithm, 0);
}

MessageDigest::~MessageDigest() {
  if (state_->handle != nullptr) {
    gcry_md_close(state_->handle);
  }
}

void MessageDigest::update(const char* data, std::size_t size) { gcry_md_write(state_->handle, data, size); }

void MessageDigest::read(std::uint8_t* out, std::size_t size) {
  // Reading finalises the digest, so no update may follow. The returned memory belongs to the
  // handle, hence the copy, and `size` must not exceed the algorithm's digest length.
  const unsigned char* raw = gcry_md_read(state_->handle, algorithm_);
  if (raw != nullptr) {
    std::copy(raw, raw + size, out);
  }
}

Sha1::Sha1() : MessageDigest(GCRY_MD_SHA1) {}

Sha1Digest Sha1::finish() {
  Sha1Digest digest{};
  read(digest.data(), digest.size());
  return digest;
}

Sha256::Sha256() : MessageDigest(GCRY_MD_SHA256) {}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  read(digest.data(), digest.size());
  return digest;
}

Sha1Digest Sha1Of(std::string_view bytes) {
  Sha1 sha;
  sha.update(bytes.data(), bytes.size());
  return sha.finish();
}

Sha256Digest Sha256Of(std::string_view bytes) {
  Sha256 sha;
  sha.update(bytes.data(), bytes.size());
  return sha.finish();
}

Rc4::~Rc4() {
  if (handle_ != nullptr) {
    gcry_cipher_close(static_cast<gcry_cipher_hd_t>(handle_));
  }
}

u::Error Rc4::create(std::string_view key, std::unique_ptr<Rc4>& out) {
  ensureGcrypt();
  gcry_cipher_hd_t handle = nullptr;
  gcry_error_t rc = gcry_cipher_open(&handle, GCRY_CIPHER_ARCFOUR, GCRY_CIPHER_MODE_STREAM, 0);
  if (rc != 0) {
    return u::Error(std::string("rc4: ") + gcry_strerror(rc));
  }
  std::unique_ptr<Rc4> cipher(new Rc4());
  // From here the object owns the handle, so a refused key closes it on return; `out` changes only
  // on success.
  cipher->handle_ = handle;
  rc = gcry_cipher_setkey(handle, key.data(), key.size());
  if (rc != 0) {
    return u::Error(std::string("rc4 key: ") + gcry_strerror(rc));
  }
  out = std::move(cipher);
  return {};
}

void Rc4::apply(char* data, std::size_t size) {
  // A null input makes the library work in place. The keystream position carries over between
  // calls, so pieces must come in stream order.
  gcry_cipher_encrypt(static_cast<gcry_cipher_hd_t>(handle_), data, size, nullptr, 0);
}

namespace {

// Owns one S-expression.
struct Sexp {
  gcry_sexp_t value = nullptr;
  ~Sexp() { gcry_sexp_release(value); }
};

}  // namespace

bool Ed25519Verify(std::string_view publicKey, std::string_view message, std::string_view signature) {
  // The signature's length must be settled here, since the code below reads 64 bytes from it
  // unconditionally.
  if (publicKey.size() != 32 || signature.size() != 64) {
    return false;
  }
  ensureGcrypt();
  Sexp key, data, sig;
  // Each %b consumes an int length and a pointer, hence the casts. The signature splits into r,
  // bytes 0 to 31, and s, bytes 32 to 63.
  if (gcry_sexp_build(&key.value, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                      static_cast<int>(publicKey.size()), publicKey.data()) != 0 ||
      gcry_sexp_build(&data.value, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                      static_cast<int>(message.size()), message.data()) != 0 ||
      gcry_sexp_build(&sig.value, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(), 32,
                      signature.data() + 32) != 0) {
    return false;
  }
  return gcry_pk_verify(sig.value, data.value, key.value) == 0;
}

std::string HexLower(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace fileman
