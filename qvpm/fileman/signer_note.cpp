/*
 * Words the explanation for a signature that failed to verify; it does not decide whether the
 * payload is accepted. The path overload opens the archive and passes it with the deployed key to
 * the other one, which gathers the signer's key, the signature and the payload's digest from the
 * entries. Together they choose the text: another key signed it, the content changed after
 * signing, or either of these when the entries do not settle it. Failures here end in a text, not
 * in check.
 */
#include "qvpm/fileman/signer_note.h"

#include "deploy_settings.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/hash.h"
#include "qvpm/fileman/signed_zip.h"

namespace fileman {
namespace {

// The whole content of the first entry named `name`, if it is at most `limit`
// bytes and reads without error.
bool readSmallEntry(ZipArchive& archive, std::string_view name, std::size_t limit, std::string& content) {
  for (const ZipEntry& entry : archive.entries()) {
    if (entry.name != name) {
      continue;
    }
    std::unique_ptr<ReadCloser> reader;
    // The stated size is tested first, so an entry over the limit is neither opened nor given a
    // buffer.
    if (entry.uncompressedSize > limit || archive.openEntry(entry, reader)) {
      return false;
    }
    content.assign(static_cast<std::size_t>(entry.uncompressedSize), '\0');
    std::size_t filled = 0;
    // Starting got at 1 only lets the loop begin; it ends when the buffer is full or a read gives
    // 0, and the resize below drops the unfilled tail.
    for (std::size_t got = 1; got > 0 && filled < content.size(); filled += got) {
      if (reader->read(content.data() + filled, content.size() - filled, got)) {
        return false;
      }
    }
    content.resize(filled);
    return !reader->close();
  }
  return false;
}

// The payload's SHA-1, or nothing when it cannot be read whole.
bool payloadDigest(ZipArchive& archive, std::string_view name, std::string& digest) {
  for (const ZipEntry& entry : archive.entries()) {
    std::unique_ptr<ReadCloser> reader;
    if (entry.name != name || archive.openEntry(entry, reader)) {
      continue;
    }
    Sha1 sha;
    std::string buffer(64 * 1024, '\0');
    for (std::size_t got = 1; got > 0;) {
      if (reader->read(buffer.data(), buffer.size(), got)) {
        return false;
      }
      sha.update(buffer.data(), got);
    }
    const Sha1Digest raw = sha.finish();
    digest.assign(reinterpret_cast<const char*>(raw.data()), raw.size());
    return !reader->close();
  }
  return false;
}

// Shows the first 8 bytes as 16 hexadecimal digits before the dots; the key must hold at least 8
// bytes.
std::string shortHex(std::string_view key) {
  return HexLower(reinterpret_cast<const std::uint8_t*>(key.data()), 8) + "...";
}

}  // namespace

std::string SignatureMismatchNote(ZipArchive& archive, const std::string& name, std::string_view trustedKey) {
  std::string signerKey, signature, digest;
  const bool known = readSmallEntry(archive, name + kSignerKeySuffix, 64, signerKey) && signerKey.size() == 32 &&
                     readSmallEntry(archive, name + ".sig", kMaxSignatureSize, signature) &&
                     payloadDigest(archive, name, digest);
  // The key entry is only the archive's own claim, so the signature must verify with it before the
  // note names another signer.
  if (known && signerKey != trustedKey && Ed25519Verify(signerKey, digest, signature)) {
    return "the catalogue is signed by another key than this program trusts (signed with the public key " +
           shortHex(signerKey) + ", this program trusts " + shortHex(trustedKey) +
           "): publish with the seed of the key qvpm was built with, or build qvpm with the publisher's public key";
  }
  // The signature is not verified again with the trusted key: this text relies on the caller
  // having already seen that fail.
  if (known && signerKey == trustedKey) {
    return "the catalogue does not match its signature: it was changed after it was signed";
  }
  return "the catalogue's signature does not verify with the key this program trusts: it is signed by another "
         "key, or it was changed after it was signed";
}

std::string SignatureMismatchNote(const std::string& path, const std::string& name) {
  const auto& key = deploy::kRepoPublicKey;
  const std::string_view trusted(reinterpret_cast<const char*>(key.data()), key.size());
  std::unique_ptr<ZipArchive> archive;
  if (ZipArchive::openFile(path, archive)) {
    return "the catalogue archive cannot be read again to tell why its signature does not verify";
  }
  std::string note = SignatureMismatchNote(*archive, name, trusted);
  (void)archive->close();
  return note;
}

}  // namespace fileman
