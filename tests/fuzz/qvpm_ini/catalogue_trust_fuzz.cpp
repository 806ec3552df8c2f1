// The catalogue checks: any remembered state, catalogue and second signature
// are decided without crashing; the serial is the one the repository loader
// sees in "_meta"; an accepted catalogue never lowers the remembered serial;
// the state file's text reads back; any archive's second signature entry is
// read or refused.
//
// Input: the state file's text, a NUL byte, then the catalogue. A catalogue
// ending in a byte whose low bit is set also brings a second signature: its
// last (up to) 64 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qvpm/fileman/zip_reader.h"
#include "qvpm/pkgman/catalogue_trust.h"
#include "qvpm/pkgman/repo.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The "serial" of "_meta" as the repository loader keeps it, when it loads.
void compareWithLoader(std::string_view payload, const std::optional<std::string>& serial) {
  std::string malformed;
  const pkgman::RepoParse parsed = pkgman::RepoFromBytes(payload, "r", u::Error(), &malformed);
  if (!parsed.complete || parsed.nameless) {
    return;
  }
  const auto meta = parsed.repo.packages.find("_meta");
  std::optional<std::string> loaded;
  if (meta != parsed.repo.packages.end()) {
    const auto key = meta->second->extra.find("serial");
    if (key != meta->second->extra.end()) {
      loaded = key->second;
    }
  }
  require(loaded == serial);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view stateText = input.substr(0, nul);
  const std::string_view payload = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  const pkgman::CatalogueTrust remembered = pkgman::ParseTrust(stateText);
  require(pkgman::ParseTrust(pkgman::FormatTrust(remembered)) == remembered);

  std::optional<std::string> serial;
  if (!pkgman::CatalogueSerialText(payload, serial)) {
    compareWithLoader(payload, serial);
  }

  std::optional<std::string> signature;
  if (!payload.empty() && (payload.back() & 1) != 0) {
    signature = std::string(payload.substr(payload.size() - std::min<std::size_t>(64, payload.size())));
  }
  const std::string publicKey(32, '\x07');
  pkgman::CatalogueTrust accepted;
  if (!pkgman::CheckCatalogue(payload, signature, publicKey, remembered, accepted)) {
    require(!remembered.highestSerial ||
            (accepted.highestSerial && *accepted.highestSerial >= *remembered.highestSerial));
    require(accepted.secondSignatureSeen || !remembered.secondSignatureSeen);
  }

  std::unique_ptr<fileman::ZipArchive> archive;
  if (!fileman::ZipArchive::open(fileman::MemorySource(input.data(), input.size()), archive)) {
    std::optional<std::string> entry;
    if (!pkgman::ReadSecondSignature(*archive, entry)) {
      require(!entry || entry->size() <= 512);
    }
    (void)archive->close();  // only read
  }
  return 0;
}
