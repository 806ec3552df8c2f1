// The publishing side of a package server's folder: packing parts, enciphering
// files for the servers and writing the signed catalogue archive "repo".
#pragma once
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"
#include "qvpm/u/utils.h"

namespace qvrepo {

// Copies `source` to `destination` through the download cipher keyed for `name`.
u::Error EncipherFile(const std::string& source, const std::string& destination, std::string_view baseKey,
                      const std::string& name);

// A zip of everything below `folder` (folders as entries, names relative with
// "/", sorted), with each file's permission bits and modification time.
u::Error ZipFolder(const std::string& folder, const std::string& archive);

// Zips the folder, names the part by the SHA-1 of that zip and writes it
// enciphered into `outDir`; `sha1` receives the name.
u::Error PackFolder(const std::string& folder, const std::string& outDir, std::string_view baseKey, std::string& sha1);

struct PublishOptions {
  std::string catalogue;  // the catalogue file (main.repo)
  std::string partsDir;   // folder of enciphered parts made by PackFolder
  std::string iconsFile;  // plain icon database, or empty
  std::string seedFile;   // 32-byte private seed that signs the catalogue
  std::string outDir;     // the folder a web server serves
  std::string baseKey;    // the cipher's base key
};

// Whether the package manager's own loader takes the catalogue; an error that
// says why not (a publisher must never sign what every client then refuses).
u::Error CheckCatalogueLoads(std::string_view catalogue, const std::string& name);

// "repo" in outDir: a zip of "main.repo" (the catalogue as given, unchecked),
// "main.repo.sig" (the signature of its raw SHA-1, which every client checks)
// and "main.repo.sig2" (the signature of its raw SHA-256, which newer clients
// check), made with the same key, and "main.repo.key" (the signer's public
// key, which lets a client name a catalogue signed by another key), enciphered
// for the name "repo".
// Older clients look their two entries up by name and never see the third.
// Without `secondSignature` the archive has the format of older publications
// (neither the second signature nor the key).
u::Error WriteSignedCatalogue(const std::string& catalogue, const std::string& seed, const std::string& outDir,
                              std::string_view baseKey, bool secondSignature = true);

// The catalogue ("main.repo") of the "repo" that outDir serves.
u::Error ReadPublishedCatalogue(const std::string& outDir, std::string_view baseKey, std::string& catalogue);

// Refuses a catalogue that does not load (CheckCatalogueLoads), before writing
// anything. Then writes into outDir: every part the catalogue names (copied
// from partsDir; a missing one is an error), the icon database enciphered under
// its digest, and "repo" (WriteSignedCatalogue); then the catalogue's
// web page, index.html and packages.json (see WriteCataloguePage, which also
// says when `warning` is set). The catalogue published is the one given with
// "sha256" beside every "sha1" (the SHA-256 of the part's or the icon
// database's plain content; see WithSha256) and a new "serial" in "_meta",
// above the serial of the catalogue outDir served before (see NextSerial).
u::Error Publish(const PublishOptions& options, std::string& warning);

}  // namespace qvrepo
