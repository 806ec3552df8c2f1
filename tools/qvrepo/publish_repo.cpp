// The publish step: parts, icon database, the digests and serial written into
// the catalogue, the signed catalogue archive and the catalogue's web page.
#include <chrono>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "qvpm/fileman/crypt.h"
#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/hash.h"
#include "qvpm/fileman/signer_note.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/fileman/zip_reader.h"
#include "qvpm/pkgman/catalogue_trust.h"
#include "qvpm/pkgman/repo.h"
#include "qvpm/u/files.h"
#include "tools/qvrepo/catalogue_advice.h"
#include "tools/qvrepo/catalogue_keys.h"
#include "tools/qvrepo/catalogue_page.h"
#include "tools/qvrepo/publish.h"
#include "tools/qvrepo/signing.h"
#include "tools/qvrepo/zip_writer.h"

namespace qvrepo {
namespace fs = std::filesystem;
namespace {

// Joins as paths and returns UTF-8 text, so folder names outside ASCII also work where the
// platform's native path encoding is another one.
std::string inFolder(const std::string& folder, const std::string& name) {
  return fileman::PathToUtf8(fileman::PathFromUtf8(folder) / fileman::PathFromUtf8(name));
}

// The SHA-256 of an enciphered file's plain content (deciphered with the key
// for `name`, the name it is served under).
u::Error plainSha256(const std::string& path, std::string_view baseKey, const std::string& name, std::string& sha256) {
  std::FILE* raw = nullptr;
  if (u::Error e = fileman::OpenFile(path, "rb", raw)) {
    return e;
  }
  fileman::FileReader reader(raw);
  std::unique_ptr<fileman::Rc4> cipher;
  // One cipher object serves the whole file: RC4's key stream runs on from chunk to chunk, so the
  // chunks must go through apply() in file order, each once. A fresh cipher per chunk would garble
  // everything after the first 256 KiB.
  if (u::Error e = fileman::Rc4::create(fileman::DeriveCipherKey(baseKey, name), cipher)) {
    return e;
  }
  fileman::Sha256 sha;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    std::size_t got = 0;
    if (u::Error e = reader.read(buffer.data(), buffer.size(), got)) {
      return u::Error(path + ": " + e.text());
    }
    if (got == 0) {
      break;
    }
    cipher->apply(buffer.data(), got);
    sha.update(buffer.data(), got);
  }
  const fileman::Sha256Digest digest = sha.finish();
  sha256 = fileman::HexLower(digest.data(), digest.size());
  return {};
}

// The number (from 1) of the first line "sha1 = <name>", for messages.
std::size_t lineOfSha1(std::string_view catalogue, const std::string& name) {
  std::size_t number = 0, found = 0;
  ForEachCatalogueLine(catalogue, [&](std::string_view, const CatalogueLine& line) {
    ++number;
    // `found == 0` keeps the first match when several sections name the same part. A name that no
    // line holds leaves 0, which is no valid line number.
    if (found == 0 && line.kind == CatalogueLine::Kind::Key && line.key == "sha1" && line.value == name) {
      found = number;
    }
  });
  return found;
}

// The length of a file as it will be served.
u::Error fileBytes(const std::string& path, std::uint64_t& bytes) {
  std::error_code ec;
  bytes = fs::file_size(fileman::PathFromUtf8(path), ec);
  return ec ? u::Error("cannot read " + path) : u::Error();
}

// Copies every part the catalogue names and notes its SHA-256 and length by its SHA-1.
u::Error copyParts(const std::string& catalogue, const PublishOptions& options,
                   std::map<std::string, ArchiveFacts>& factsBySha1) {
  for (const std::string& part : CataloguePartNames(catalogue)) {
    // Parts lie in partsDir under their bare SHA-1, the same name they are served under and their
    // cipher key is derived from.
    const std::string source = inFolder(options.partsDir, part);
    if (!fs::exists(fileman::PathFromUtf8(source))) {
      return u::Error(options.catalogue + ":" + std::to_string(lineOfSha1(catalogue, part)) + ": part " + part +
                      " named in the catalogue is missing from " + options.partsDir);
    }
    // Indexing the map creates the part's record here; the length is added to the same record
    // below.
    if (u::Error e = plainSha256(source, options.baseKey, part, factsBySha1[part].sha256)) {
      return e;
    }
    if (u::Error e = fileBytes(source, factsBySha1[part].bytes)) {
      return e;
    }
    // Copied byte for byte: the part is already enciphered for this very name, so enciphering it
    // again would undo the cipher.
    if (u::Error e = u::CopyFile(source, inFolder(options.outDir, part))) {
      return e;
    }
  }
  return {};
}

// The serial of the catalogue that the folder serves now, if it has one.
std::optional<std::uint64_t> publishedSerial(const PublishOptions& options) {
  std::string catalogue;
  std::optional<std::string> text;
  // Each failure ends in "no serial": no "repo" yet, one that does not open with this base key, or
  // a catalogue without the key. That lets the first publication into an empty folder go through
  // like a later one.
  if (ReadPublishedCatalogue(options.outDir, options.baseKey, catalogue) ||
      pkgman::CatalogueSerialText(catalogue, text) || !text) {
    return std::nullopt;
  }
  return pkgman::ParseCatalogueSerial(*text);
}

// The signer's public key rides beside the signatures, so that a client that
// trusts another key can say so rather than only "verify failed".
std::string signerKeyEntry() { return std::string("main.repo") + fileman::kSignerKeySuffix; }

std::int64_t nowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Undoes WriteSignedCatalogue in memory: deciphers with the key for "repo", opens the zip and
// unpacks "main.repo". The text is appended to `catalogue`, so callers pass an empty string.
u::Error ReadPublishedCatalogue(const std::string& outDir, std::string_view baseKey, std::string& catalogue) {
  std::string bytes;
  if (u::Error e = u::ReadFileBytes(inFolder(outDir, "repo"), bytes)) {
    return e;
  }
  std::unique_ptr<fileman::Rc4> cipher;
  if (u::Error e = fileman::Rc4::create(fileman::DeriveCipherKey(baseKey, "repo"), cipher)) {
    return e;
  }
  cipher->apply(bytes.data(), bytes.size());
  std::unique_ptr<fileman::ZipArchive> archive;
  if (u::Error e = fileman::ZipArchive::open(fileman::MemorySource(bytes.data(), bytes.size()), archive)) {
    return e;
  }
  for (const fileman::ZipEntry& entry : archive->entries()) {
    std::unique_ptr<fileman::ReadCloser> reader;
    if (entry.name != "main.repo") {
      continue;
    }
    if (u::Error e = archive->openEntry(entry, reader)) {
      return e;
    }
    std::vector<char> buffer(64 * 1024);
    // `got` starts at 1 just to enter the loop. The last read yields 0, appends nothing and ends
    // it.
    for (std::size_t got = 1; got > 0;) {
      if (u::Error e = reader->read(buffer.data(), buffer.size(), got)) {
        return e;
      }
      catalogue.append(buffer.data(), got);
    }
    return {};
  }
  return u::Error("repo: no main.repo");
}

// Parses with the client's own RepoFromBytes and turns its two failure flags into messages:
// `complete` unset means reading stopped early, `nameless` means keys came before a section
// header.
u::Error CheckCatalogueLoads(std::string_view catalogue, const std::string& name) {
  const pkgman::RepoParse parsed = pkgman::RepoFromBytes(catalogue, name);
  if (!parsed.complete) {
    return u::Error("catalogue " + name + " does not load: read incomplete (an over-long line?)");
  }
  if (parsed.nameless) {
    std::string text;
    const std::size_t line = LineBeforeFirstSection(catalogue, text);
    // The byte-order mark is tested before the line is quoted, because it is invisible in a
    // terminal and the quoted text would look like a proper header. A first line `name = x`, for
    // example, is reported as ("name = x" is no section header).
    const std::string what = text.empty()                       ? std::string(" (no section header first)")
                             : text.starts_with("\xEF\xBB\xBF") ? std::string(" (a byte-order mark first)")
                                                                : " (\"" + text + "\" is no section header)";
    return u::Error("catalogue " + name + " does not load: line " + std::to_string(line) + what +
                    ": keys before the first section (nameless package)");
  }
  return {};
}

namespace {

// An absent file gives nullopt rather than an error, so a first publication simply has no older
// time to stay clear of.
std::optional<fs::file_time_type> modifiedAt(const fs::path& path) {
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(path, ec);
  return ec ? std::nullopt : std::optional<fs::file_time_type>(time);
}

// Servers tell versions of a file apart by its time in whole seconds (nginx's
// ETag is the time and the size, Last-Modified the time alone): a catalogue
// published within the second of the one it replaces, at the same size, would
// look unchanged to every client that asks with the old validators. The new
// file's time is therefore at least a second after the old one's.
u::Error laterThan(const fs::path& path, std::optional<fs::file_time_type> replaced) {
  const std::optional<fs::file_time_type> now = modifiedAt(path);
  // Example: the old file is from 100.4 s and the new one from 100.9 s; both read as second 100,
  // so the new time is set to 101.4 and reads as 101. The same rule holds if the old time already
  // lies ahead of the clock, as it may after several quick publications.
  if (!replaced || !now || *now >= *replaced + std::chrono::seconds(1)) {
    return {};
  }
  std::error_code ec;
  fs::last_write_time(path, *replaced + std::chrono::seconds(1), ec);
  return ec ? u::Error("cannot set the time of " + fileman::PathToUtf8(path) + ": " + ec.message()) : u::Error();
}

}  // namespace

u::Error WriteSignedCatalogue(const std::string& catalogue, const std::string& seed, const std::string& outDir,
                              std::string_view baseKey, bool secondSignature) {
  const fs::path served = fileman::PathFromUtf8(inFolder(outDir, "repo"));
  // Must be read before EncipherFile replaces "repo" below; afterwards the old time is gone.
  const std::optional<fs::file_time_type> replaced = modifiedAt(served);
  const fileman::Sha1Digest digest = fileman::Sha1Of(catalogue);
  std::string signature, signature2, publicKey;
  // Key and signatures are made before any file is opened, so a seed that libgcrypt refuses leaves
  // the served "repo" as it was.
  if (u::Error e = PublicKeyOf(seed, publicKey)) {
    return e;
  }
  // The message signed is the raw digest of 20 bytes, not its hex form; a client has to verify
  // against the same bytes.
  if (u::Error e =
          SignMessage(seed, std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()), signature)) {
    return e;
  }
  if (u::Error e = SignMessage(seed, pkgman::SecondSignatureMessage(catalogue), signature2)) {
    return e;
  }
  // The plain zip is a temporary file inside outDir; it is enciphered into "repo" and then
  // removed.
  const std::string plain = inFolder(outDir, ".repo.zip");
  std::unique_ptr<FileSink> sink;
  if (u::Error e = FileSink::create(plain, sink)) {
    return e;
  }
  ZipWriter zip(*sink);
  // From here on an error skips the remaining steps instead of returning, so that the temporary
  // file is still removed at the end. The entries carry ZipItem's fixed time, which keeps the
  // publishing moment out of the archive.
  u::Error e = zip.addBytes(ZipItem{"main.repo"}, catalogue);
  // The trailing `false` stores the entry without deflate: signatures and keys are random-looking
  // bytes that do not shrink.
  if (!e) e = zip.addBytes(ZipItem{"main.repo.sig", 0644, 1700000000, false}, signature);
  if (!e && secondSignature) {
    e = zip.addBytes(ZipItem{pkgman::kSecondSignatureEntry, 0644, 1700000000, false}, signature2);
  }
  if (!e && secondSignature) e = zip.addBytes(ZipItem{signerKeyEntry(), 0644, 1700000000, false}, publicKey);
  if (!e) e = zip.finish();
  // Closing flushes what stdio still buffers. EncipherFile opens the zip by its path and would
  // otherwise read a truncated archive.
  if (!e) e = sink->close();
  if (!e) e = EncipherFile(plain, inFolder(outDir, "repo"), baseKey, "repo");
  fileman::RemoveQuietly(plain);
  if (!e) e = laterThan(served, replaced);
  return e;
}

// Works from the inputs towards "repo": the catalogue text is amended step by step in memory, and
// the signed archive is written after the icon database and the parts. A client that fetches the
// new catalogue thus finds the files it names already in place, and a failure before that point
// leaves the old "repo" being served.
u::Error Publish(const PublishOptions& options, std::string& warning) {
  std::string catalogue, seed;
  if (u::Error e = u::ReadFileBytes(options.catalogue, catalogue)) {
    return e;
  }
  if (u::Error e = u::ReadFileBytes(options.seedFile, seed)) {
    return e;
  }
  if (u::Error e = CheckCatalogueLoads(catalogue, options.catalogue)) {
    return e;
  }
  std::error_code ec;
  fs::create_directories(fileman::PathFromUtf8(options.outDir), ec);
  std::map<std::string, ArchiveFacts> factsBySha1;
  if (!options.iconsFile.empty()) {
    // This digest is at once the served file name, the cipher's key name, the value put into the
    // catalogue and the key in factsBySha1. An empty result means the file could not be hashed.
    const std::string digest = fileman::Hashfile(options.iconsFile);
    if (digest.empty()) {
      return u::Error("cannot read " + options.iconsFile);
    }
    if (u::Error e = EncipherFile(options.iconsFile, inFolder(options.outDir, digest), options.baseKey, digest)) {
      return e;
    }
    // Has to come before WithArchiveFacts, which looks facts up by the SHA-1 values standing in
    // the catalogue.
    catalogue = WithIconsDigest(catalogue, digest);
    factsBySha1[digest].sha256 = fileman::HashfileSha256(options.iconsFile);
    // Measured on the plain file, yet equal to the served length, since a stream cipher such as
    // RC4 changes bytes but not their number.
    if (u::Error e = fileBytes(options.iconsFile, factsBySha1[digest].bytes)) {
      return e;
    }
  }
  if (u::Error e = copyParts(catalogue, options, factsBySha1)) {
    return e;
  }
  // publishedSerial reads the "repo" still in outDir, so this must run before WriteSignedCatalogue
  // overwrites it. Any change to the catalogue text has to be made by now too, because the next
  // step signs these exact bytes.
  catalogue = WithSerial(WithArchiveFacts(catalogue, factsBySha1), NextSerial(publishedSerial(options), nowSeconds()));
  if (u::Error e = WriteSignedCatalogue(catalogue, seed, options.outDir, options.baseKey)) {
    return e;
  }
  // Gets the same text that was signed, so the page shows the digests and serial that clients
  // receive.
  return WriteCataloguePage(catalogue, options.outDir, warning);
}

}  // namespace qvrepo
