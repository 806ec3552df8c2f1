/*
 * Decides whether a downloaded catalogue may be accepted, and keeps the floor that later decisions
 * are held to. The CatalogueGate constructor loads that floor, Check takes the second signature
 * out of the archive and passes it with the payload to CheckCatalogue, and Remember writes the
 * outcome. The remembered and the accepted state stay apart until Remember, so a refused catalogue
 * alters neither. One serial parser serves the catalogue, the trust file and the recovery from the
 * catalogue in place.
 */
#include "qvpm/pkgman/catalogue_trust.h"

#include "deploy_settings.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/signed_zip.h"
#include "qvpm/u/utils.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/ini.h"
#include "qvpm/uini/readwrite.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

// The largest, 9999999999999999999, is below the unsigned limit 18446744073709551615 but above the
// signed one; a twentieth digit could wrap around.
constexpr std::size_t kMaxSerialDigits = 19;  // every such number fits in 64 bits

// Keeps the "serial" of the last "_meta" section, as RepoLoad keeps sections.
class MetaSerial final : public uini::SectionEvents {
 public:
  std::optional<std::string> serial;

 private:
  void entry(std::string_view key, std::string_view value) override {
    if (key == "serial") {
      current_ = std::string(value);
    }
  }
  void sectionEnd(const std::string& name) override {
    if (name == "_meta") {
      // Assigned even when empty: a later "_meta" without a serial clears what an earlier one
      // gave.
      serial = current_;
    }
    // Cleared after every section, or a "serial" key of some other section would be credited to
    // the next "_meta".
    current_.reset();
  }

  // The serial of the section being read; whether it counts is known only when sectionEnd brings
  // the name.
  std::optional<std::string> current_;
};

u::Error checkSecondSignature(std::string_view payload, const std::optional<std::string>& signature,
                              std::string_view publicKey, bool seenBefore) {
  // A signature that is present must verify even if none was ever seen; only its absence depends
  // on the history.
  if (signature) {
    return fileman::Ed25519Verify(publicKey, SecondSignatureMessage(payload), *signature)
               ? u::Error()
               : u::Error("sig2 verify failed");
  }
  return seenBefore ? u::Error("sig2 missing") : u::Error();
}

u::Error checkSerial(std::string_view payload, const std::optional<std::uint64_t>& highest,
                     std::optional<std::uint64_t>& serial) {
  std::optional<std::string> text;
  if (u::Error e = CatalogueSerialText(payload, text)) {
    return e;
  }
  if (!text) {
    return highest ? u::Error("catalogue serial missing") : u::Error();
  }
  serial = ParseCatalogueSerial(*text);
  if (!serial) {
    return u::Error("bad catalogue serial: " + *text);
  }
  // Strictly less: with 20250301120000 remembered, 20250228090000 is refused and 20250301120000
  // itself passes.
  if (highest && *serial < *highest) {
    return u::Error("catalogue serial " + *text + " is older than " + std::to_string(*highest));
  }
  return {};
}

}  // namespace

std::string SecondSignatureMessage(std::string_view payload) {
  const fileman::Sha256Digest digest = fileman::Sha256Of(payload);
  // Raw digest bytes, not hex, so the string may hold zero bytes and its length must travel with
  // it.
  return std::string(digest.begin(), digest.end());
}

// Signs, blanks and an empty text give none, while leading zeros are allowed: "042" goes 0, 4, 42.
std::optional<std::uint64_t> ParseCatalogueSerial(std::string_view text) {
  if (text.empty() || text.size() > kMaxSerialDigits) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

u::Error CatalogueSerialText(std::string_view payload, std::optional<std::string>& serial) {
  MetaSerial meta;
  std::string malformed;
  u::Error stop = uini::loadReader(payload, meta, &malformed);
  // The parser reports trouble in two ways, by its return value and through `malformed`; both must
  // count, or a half-read catalogue could pass as one without a serial.
  if (!stop && !malformed.empty()) {
    stop = u::Error(malformed);
  }
  if (stop) {
    return u::Error("catalogue serial: " + stop.text());
  }
  meta.endOfFile();
  serial = meta.serial;
  return {};
}

u::Error CheckCatalogue(std::string_view payload, const std::optional<std::string>& secondSignature,
                        std::string_view publicKey, const CatalogueTrust& remembered, CatalogueTrust& accepted) {
  if (u::Error e = checkSecondSignature(payload, secondSignature, publicKey, remembered.secondSignatureSeen)) {
    return e;
  }
  std::optional<std::uint64_t> serial;
  if (u::Error e = checkSerial(payload, remembered.highestSerial, serial)) {
    return e;
  }
  // Written only after both checks passed. The flag never goes back to false, and the serial below
  // only rises: 5 remembered and 7 accepted gives 7.
  accepted.secondSignatureSeen = remembered.secondSignatureSeen || secondSignature.has_value();
  accepted.highestSerial = remembered.highestSerial;
  if (serial && (!accepted.highestSerial || *serial > *accepted.highestSerial)) {
    accepted.highestSerial = serial;
  }
  return {};
}

u::Error ReadSecondSignature(fileman::ZipArchive& archive, std::optional<std::string>& signature) {
  // Clears the caller's value first, so an archive without the entry can't return an older
  // signature.
  signature.reset();
  for (const fileman::ZipEntry& entry : archive.entries()) {
    if (entry.name != kSecondSignatureEntry) {
      continue;
    }
    std::unique_ptr<fileman::ReadCloser> reader;
    // The declared size is tested before the entry is opened and before the buffer is allocated
    // from it.
    if (entry.uncompressedSize > fileman::kMaxSignatureSize || archive.openEntry(entry, reader)) {
      return u::Error("can't read sig2");
    }
    std::string bytes(static_cast<std::size_t>(entry.uncompressedSize), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
      std::size_t got = 0;
      // Reads may be short, hence the loop; zero bytes before the buffer is full means a cut
      // entry, and would otherwise loop forever.
      if (reader->read(bytes.data() + filled, bytes.size() - filled, got) || got == 0) {
        return u::Error("can't read sig2");
      }
      filled += got;
    }
    // Reading to the end and closing checks the entry's CRC-32.
    std::size_t got = 0;
    // One byte past the declared size is asked for; getting it means the entry is longer than it
    // claims, and it is refused.
    char extra = 0;
    if (reader->read(&extra, 1, got) || got != 0 || reader->close()) {
      return u::Error("can't read sig2");
    }
    // An empty entry gives an empty signature, not none, so it still goes to verification.
    signature = std::move(bytes);
    return {};
  }
  return {};
}

// Lenient by design of its results: whatever is missing or invalid stays at its default. Callers
// that must notice damage ask TrustTextIsWhole first.
CatalogueTrust ParseTrust(std::string_view text) {
  bool complete = false;
  std::string malformed;  // a broken multi-line value only stops the parse
  const uini::SKV sections = uini::SKVFromBytes(text, complete, &malformed);
  CatalogueTrust trust;
  const auto section = sections.find("catalogue");
  if (section == sections.end()) {
    return trust;
  }
  const uini::StringMap& keys = section->second;
  if (const auto seen = keys.find("second_signature"); seen != keys.end()) {
    trust.secondSignatureSeen = seen->second == "true";
  }
  if (const auto serial = keys.find("serial"); serial != keys.end()) {
    trust.highestSerial = ParseCatalogueSerial(serial->second);
  }
  return trust;
}

// TrustTextIsWhole compares files with this output byte for byte, so a change of spacing, order or
// wording makes every existing file count as damaged.
std::string FormatTrust(const CatalogueTrust& trust) {
  std::string text = "[catalogue]\n";
  if (trust.secondSignatureSeen) {
    text += "second_signature = true\n";
  }
  if (trust.highestSerial) {
    text += "serial = " + std::to_string(*trust.highestSerial) + "\n";
  }
  return text;
}

namespace {

// What the accepted catalogue itself says when the trust file cannot: its
// serial, and whether it had the second signature. Catalogues with a serial
// are published with both signatures, so a serial stands for both.
CatalogueTrust trustOfAccepted(const std::string& mainRepoPath) {
  CatalogueTrust trust;
  std::string payload;
  std::optional<std::string> serial;
  // The order matters: `serial` is tested only after CatalogueSerialText has filled it.
  if (uini::fsys::ReadWhole(mainRepoPath, payload).openError || CatalogueSerialText(payload, serial) || !serial) {
    return trust;
  }
  trust.highestSerial = ParseCatalogueSerial(*serial);
  trust.secondSignatureSeen = trust.highestSerial.has_value();
  return trust;
}

}  // namespace

// A round trip: "serial = 05" parses to 5, is formatted as "serial = 5", and so fails.
bool TrustTextIsWhole(std::string_view text) { return text == FormatTrust(ParseTrust(text)); }

CatalogueGate::CatalogueGate(const std::string& mainRepoPath)
    : path_(uini::winpath::Join({uini::winpath::Dir(mainRepoPath), kTrustFileName})) {
  std::string text;
  const uini::fsys::ReadOutcome read = uini::fsys::ReadWhole(path_, text);
  const bool readable = !read.openError && !read.readError;
  if (readable && TrustTextIsWhole(text)) {
    remembered_ = ParseTrust(text);
    accepted_ = remembered_;
    return;
  }
  // A lost or damaged file must not reopen rollback: the floor is the
  // catalogue in place, and a damaged file is written again from it.
  remembered_ = trustOfAccepted(mainRepoPath);
  accepted_ = remembered_;
  // With no readable file and nothing learned from the catalogue, as on a first run, there is
  // neither a warning nor a write.
  if (readable || remembered_ != CatalogueTrust{}) {
    const std::string serial = remembered_.highestSerial ? std::to_string(*remembered_.highestSerial) : "none";
    u::WriteErr("Warning: " + path_ + (readable ? " is damaged" : " is missing or unreadable") +
                "; the floor is taken from main.repo (serial " + serial + ")\n");
    u::Warn(uini::fsys::WriteAtomic(path_, FormatTrust(remembered_)), "catalogue.trust:");
  }
}

// Compares with remembered_, which it leaves alone, so archives tried one after another in a run
// all meet the same floor.
u::Error CatalogueGate::Check(const std::string& archivePath, std::string_view payload) {
  std::unique_ptr<fileman::ZipArchive> archive;
  if (u::Error e = fileman::ZipArchive::openFile(archivePath, archive)) {
    return e;
  }
  std::optional<std::string> signature;
  u::Error e = ReadSecondSignature(*archive, signature);
  (void)archive->close();  // only read: what the read found is what counts
  if (e) {
    return e;
  }
  const auto& key = deploy::kRepoPublicKey;
  const std::string_view publicKey(reinterpret_cast<const char*>(key.data()), key.size());
  return CheckCatalogue(payload, signature, publicKey, remembered_, accepted_);
}

void CatalogueGate::Remember() {
  if (accepted_ == remembered_) {
    return;
  }
  u::Warn(uini::fsys::WriteAtomic(path_, FormatTrust(accepted_)), "catalogue.trust:");
  // Moves on even if the write failed, so the rest of the run keeps the new floor.
  remembered_ = accepted_;
}

}  // namespace pkgman
