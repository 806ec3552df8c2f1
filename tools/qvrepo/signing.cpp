/*
 * Makes Ed25519 keys and signatures by building libgcrypt S-expressions, running the operation on
 * them and cutting raw byte strings out of the result. Each public function calls ensureGcrypt
 * before its first libgcrypt call. Intermediate expressions sit in owners that free them on every
 * return path, and libgcrypt's error codes become error texts prefixed with the step that failed.
 */
#include "tools/qvrepo/signing.h"

#include <gcrypt.h>

#include "qvpm/fileman/gcrypt_calls.h"

namespace qvrepo {
namespace {

// Owns one expression. `value` is handed to libgcrypt as an output while still null, and releasing
// null does nothing. It must not be copied, since both copies would release the same expression.
struct Sexp {
  gcry_sexp_t value = nullptr;
  ~Sexp() { gcry_sexp_release(value); }
};

u::Error gcryptError(const char* what, gcry_error_t rc) {
  return u::Error(std::string(what) + ": " + gcry_strerror(rc));
}

// The bytes of the first element after `token` in `sexp`; an EdDSA point may
// carry the 0x40 prefix of its compact form, which is dropped.
std::string tokenBytes(gcry_sexp_t sexp, const char* token) {
  Sexp found;
  found.value = gcry_sexp_find_token(sexp, token, 0);
  if (found.value == nullptr) {
    return {};
  }
  std::size_t length = 0;
  const char* data = gcry_sexp_nth_data(found.value, 1, &length);
  // `data` points into `found`, which is released on return, so the bytes are copied out. A token
  // without data gives an empty string.
  std::string bytes(data != nullptr ? data : "", data != nullptr ? length : 0);
  if (bytes.size() == 33 && bytes[0] == 0x40) {
    bytes.erase(0, 1);
  }
  return bytes;
}

}  // namespace

u::Error GenerateKeyPair(std::string& seed, std::string& publicKey) {
  fileman::ensureGcrypt();
  Sexp params, key;
  gcry_error_t rc = gcry_sexp_build(&params.value, nullptr, "(genkey (ecc (curve Ed25519) (flags eddsa)))");
  if (rc == 0) {
    rc = gcry_pk_genkey(&key.value, params.value);
  }
  if (rc != 0) {
    return gcryptError("keygen", rc);
  }
  seed = tokenBytes(key.value, "d");
  publicKey = tokenBytes(key.value, "q");
  if (seed.size() != 32 || publicKey.size() != 32) {
    return u::Error("keygen: unexpected key sizes");
  }
  return {};
}

u::Error SignMessage(std::string_view seed, std::string_view message, std::string& signature) {
  if (seed.size() != 32) {
    return u::Error("sign: the private seed must hold 32 bytes");
  }
  fileman::ensureGcrypt();
  Sexp key, data, sig;
  gcry_error_t rc = gcry_sexp_build(&key.value, nullptr, "(private-key (ecc (curve Ed25519) (flags eddsa) (d %b)))",
                                    static_cast<int>(seed.size()), seed.data());
  if (rc == 0) {
    // "%b" takes an int length and then a pointer, so zero bytes in the message pass intact. The
    // message goes in unhashed; SHA-512 is the hash Ed25519 applies inside.
    rc = gcry_sexp_build(&data.value, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                         static_cast<int>(message.size()), message.data());
  }
  if (rc == 0) {
    rc = gcry_pk_sign(&sig.value, data.value, key.value);
  }
  if (rc != 0) {
    return gcryptError("sign", rc);
  }
  std::string r = tokenBytes(sig.value, "r"), s = tokenBytes(sig.value, "s");
  // This also guards the padding below: with 33 bytes, 32 - size would wrap round to a huge count.
  // A value of 31 bytes gets one leading zero.
  if (r.size() > 32 || s.size() > 32) {
    return u::Error("sign: unexpected signature size");
  }
  // Values are big-endian MPIs here only when leading zeros were dropped; pad them.
  r.insert(0, 32 - r.size(), '\0');
  s.insert(0, 32 - s.size(), '\0');
  signature = r + s;
  return {};
}

u::Error PublicKeyOf(std::string_view seed, std::string& publicKey) {
  fileman::ensureGcrypt();
  Sexp key;
  gcry_error_t rc = gcry_sexp_build(&key.value, nullptr, "(private-key (ecc (curve Ed25519) (flags eddsa) (d %b)))",
                                    static_cast<int>(seed.size()), seed.data());
  gcry_ctx_t ctx = nullptr;
  if (rc == 0) {
    // The context is built from the private key alone; the public point is computed when it is
    // asked for below.
    rc = gcry_mpi_ec_new(&ctx, key.value, nullptr);
  }
  if (rc != 0) {
    return gcryptError("public key", rc);
  }
  Sexp pub;
  rc = gcry_pubkey_get_sexp(&pub.value, GCRY_PK_GET_PUBKEY, ctx);
  // Released before `rc` is tested, so the error path frees it too.
  gcry_ctx_release(ctx);
  if (rc != 0) {
    return gcryptError("public key", rc);
  }
  publicKey = tokenBytes(pub.value, "q");
  return publicKey.size() == 32 ? u::Error() : u::Error("public key: unexpected size");
}

}  // namespace qvrepo
