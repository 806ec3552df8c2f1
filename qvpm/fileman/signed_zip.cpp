/*
 * Hands out a reader over a zip payload only after the Ed25519 signature stored beside it verifies
 * over the payload's SHA-1. The two functions that take a path differ in how a failed open is
 * reported, then both go through readWithDeployedKey to ReadZipSignedFrom. There the signature is
 * read first, then the payload for its digest, then the payload again for the caller. On success
 * the archive and the entry reader move together into an rcwrap, which closes both.
 */
#include "qvpm/fileman/signed_zip.h"

#include "deploy_settings.h"
#include "qvpm/fileman/check.h"
#include "qvpm/fileman/hash.h"

namespace fileman {
namespace {

// Reads the whole (at most 512-byte) signature entry; failures go through check.
std::string readSignature(ReadCloser& reader, std::uint64_t size) {
  std::string signature(static_cast<std::size_t>(size), '\0');
  std::size_t filled = 0;
  // A read may give fewer bytes than asked, so each one continues at filled. A got of 0 means the
  // entry ended before its stated size; without the break the loop would not end.
  while (filled < signature.size()) {
    std::size_t got = 0;
    check(reader.read(signature.data() + filled, signature.size() - filled, got), kZipReadCheckMessage);
    if (got == 0) {
      break;
    }
    filled += got;
  }
  signature.resize(filled);
  check(reader.close(), kZipReadCheckMessage);
  return signature;
}

}  // namespace

u::Error rcwrap::close() {
  if (closed_) {
    return {};
  }
  // Set before the closes, so the destructor does nothing after an explicit close, and a second
  // call returns no error.
  closed_ = true;
  u::Error entryError = rcRead ? rcRead->close() : u::Error();
  // Runs even when the entry's close failed, so the archive is closed too.
  u::Error archiveError = rcClose ? rcClose->close() : u::Error();
  return entryError ? entryError : archiveError;
}

std::unique_ptr<ReadCloser> getZipFileReader(ZipArchive& archive, std::string_view name, std::uint64_t& size) {
  size = 0;
  for (const ZipEntry& entry : archive.entries()) {
    if (entry.name == name) {
      std::unique_ptr<ReadCloser> reader;
      check(archive.openEntry(entry, reader), kZipReadCheckMessage);
      size = entry.uncompressedSize;
      return reader;
    }
  }
  return nullptr;
}

u::Error ReadZipSignedFrom(std::unique_ptr<ZipArchive> archive, const std::string& name, std::string_view publicKey,
                           std::unique_ptr<ReadCloser>& reader) {
  std::uint64_t size = 0;
  std::unique_ptr<ReadCloser> sigReader = getZipFileReader(*archive, name + ".sig", size);
  // The size is tested before readSignature allocates a string of that length: 512 is accepted,
  // 513 is refused.
  if (!sigReader || size > kMaxSignatureSize) {
    (void)archive->close();  // only read
    return u::Error("can't read sig");
  }
  const std::string signature = readSignature(*sigReader, size);
  std::unique_ptr<ReadCloser> payload = getZipFileReader(*archive, name, size);
  if (!payload) {
    (void)archive->close();  // only read
    return u::Error("unzip error");
  }
  const Sha1Digest digest = hashReadClose(*payload);
  const std::string_view message(reinterpret_cast<const char*>(digest.data()), digest.size());
  if (!Ed25519Verify(publicKey, message, signature)) {
    (void)archive->close();  // only read
    return u::Error("verify failed");
  }
  // The digest has used up the first reader, so the caller gets a new one that starts at the
  // payload's first byte. The lookup sets size again, to 0 when nothing is found, so the test
  // below refuses an empty payload too.
  payload = getZipFileReader(*archive, name, size);
  if (size == 0) {
    (void)archive->close();  // only read
    return u::Error("unzip error");
  }
  reader = std::make_unique<rcwrap>(std::move(archive), std::move(payload));
  return {};
}

namespace {

u::Error readWithDeployedKey(std::unique_ptr<ZipArchive> archive, const std::string& name,
                             std::unique_ptr<ReadCloser>& reader) {
  const auto& key = deploy::kRepoPublicKey;
  return ReadZipSignedFrom(std::move(archive), name,
                           std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), reader);
}

}  // namespace

u::Error ReadZipFileSigned(const std::string& path, const std::string& name, std::unique_ptr<ReadCloser>& reader) {
  std::unique_ptr<ZipArchive> archive;
  check(ZipArchive::openFile(path, archive), kZipReadCheckMessage);
  return readWithDeployedKey(std::move(archive), name, reader);
}

u::Error ReadDownloadedZipSigned(const std::string& path, const std::string& name,
                                 std::unique_ptr<ReadCloser>& reader) {
  std::unique_ptr<ZipArchive> archive;
  if (u::Error e = ZipArchive::openFile(path, archive)) {
    u::Debug("catalogue archive:", e);
    return u::Error(std::string(kZipReadCheckMessage));
  }
  return readWithDeployedKey(std::move(archive), name, reader);
}

}  // namespace fileman
