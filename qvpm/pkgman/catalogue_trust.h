// Trust in a downloaded catalogue beyond its first signature (whose message is
// the catalogue's SHA-1): a second signature that does not rest on SHA-1, and
// rollback protection by the serial that the publisher raises with every
// publication.
//
// The catalogue archive may hold, besides "main.repo" and "main.repo.sig", the
// entry "main.repo.sig2": the raw 64-byte Ed25519 signature, made with the same
// key, whose message is the 32-byte SHA-256 of the bytes of "main.repo". (Not
// the bytes themselves: libgcrypt takes a message as one S-expression atom, and
// atoms over 64 KiB make it abort, while catalogues are megabytes. The message
// lengths, 20 and 32 bytes, keep either signature from passing for the other.)
// The catalogue's section "_meta" may hold "serial", a decimal number. Older
// archives and catalogues have neither, and are accepted as before until this
// installation has accepted one that has them.
//
// What was accepted is remembered in the file "catalogue.trust" beside
// "main.repo" (the user folder):
//
//   [catalogue]
//   second_signature = true      ; a catalogue with a valid second signature was accepted
//   serial = 20250301120000      ; the highest serial accepted
//
// Both keys are absent until such a catalogue is accepted. A file that is
// missing, unreadable or not exactly as FormatTrust writes it (emptied, cut,
// overwritten) is replaced by what the accepted "main.repo" shows: its serial,
// and the second signature when it has one (such catalogues always come with
// both), with a warning on the error stream.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qvpm/fileman/zip_reader.h"
#include "qvpm/u/errors.h"

namespace pkgman {

inline constexpr char kSecondSignatureEntry[] = "main.repo.sig2";
inline constexpr char kTrustFileName[] = "catalogue.trust";

struct CatalogueTrust {
  bool secondSignatureSeen = false;
  std::optional<std::uint64_t> highestSerial;

  bool operator==(const CatalogueTrust&) const = default;
};

// The message of the second signature: the raw SHA-256 of the catalogue's bytes.
std::string SecondSignatureMessage(std::string_view payload);

// Decides on one catalogue (`payload`, the bytes of "main.repo") with its second
// signature (none when the archive has no such entry) against what was
// remembered. On success `accepted` is what to remember once the catalogue is in
// place. Errors, in the order checked:
//   "sig2 verify failed"                    the second signature does not verify
//   "sig2 missing"                          none, though one was accepted before
//   "catalogue serial: <why>"               "_meta" does not parse to its end
//   "bad catalogue serial: <value>"         not a decimal number below 10^19
//   "catalogue serial missing"              none, though one was accepted before
//   "catalogue serial <s> is older than <h>"  below the highest accepted
// An equal serial is accepted (the same catalogue fetched again).
u::Error CheckCatalogue(std::string_view payload, const std::optional<std::string>& secondSignature,
                        std::string_view publicKey, const CatalogueTrust& remembered, CatalogueTrust& accepted);

// A serial's text as a number: 1 to 19 decimal digits, nothing else.
std::optional<std::uint64_t> ParseCatalogueSerial(std::string_view text);

// The "serial" of the catalogue's last section "_meta", read as the repository
// loader reads sections (a later section of a name replaces an earlier one);
// the text as written, none when there is none. Errors: the parser's, when it
// stopped before the end (an over-long line, a malformed multi-line value).
u::Error CatalogueSerialText(std::string_view payload, std::optional<std::string>& serial);

// The content of the archive's first entry named "main.repo.sig2"; none when
// there is none. Errors: "can't read sig2" (over 512 bytes, or unreadable).
u::Error ReadSecondSignature(fileman::ZipArchive& archive, std::optional<std::string>& signature);

// The remembered state from the file's text, and the text for a state.
CatalogueTrust ParseTrust(std::string_view text);
std::string FormatTrust(const CatalogueTrust& trust);
// True when the text is exactly what FormatTrust writes for some state.
bool TrustTextIsWhole(std::string_view text);

// What the repository update uses: the state beside `mainRepoPath`, a check per
// downloaded archive, and the state written once the catalogue is in place.
class CatalogueGate {
 public:
  explicit CatalogueGate(const std::string& mainRepoPath);
  // Checks the downloaded archive (a plain zip whose first signature verified)
  // and its payload with the deployment's public key. Errors: CheckCatalogue's,
  // the archive's reading errors, "can't read sig2".
  u::Error Check(const std::string& archivePath, std::string_view payload);
  // Writes what the last successful Check accepted, when it differs from what
  // was remembered; a failure to write is a warning.
  void Remember();

 private:
  std::string path_;
  CatalogueTrust remembered_;
  CatalogueTrust accepted_;
};

}  // namespace pkgman
