// The publish step: parts, icon database, the signed catalogue archive and the
// catalogue's web page.
#include <system_error>

#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/hash.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/pkgman/repo.h"
#include "qvpm/u/files.h"
#include "tools/qvrepo/catalogue_page.h"
#include "tools/qvrepo/publish.h"
#include "tools/qvrepo/signing.h"
#include "tools/qvrepo/zip_writer.h"

namespace qvrepo {
namespace fs = std::filesystem;
namespace {

std::string inFolder(const std::string& folder, const std::string& name) {
  return fileman::PathToUtf8(fileman::PathFromUtf8(folder) / fileman::PathFromUtf8(name));
}

u::Error copyParts(const std::string& catalogue, const PublishOptions& options) {
  for (const std::string& part : CataloguePartNames(catalogue)) {
    const std::string source = inFolder(options.partsDir, part);
    if (!fs::exists(fileman::PathFromUtf8(source))) {
      return u::Error("part " + part + " named in the catalogue is missing from " + options.partsDir);
    }
    if (u::Error e = u::CopyFile(source, inFolder(options.outDir, part))) {
      return e;
    }
  }
  return {};
}

}  // namespace

u::Error CheckCatalogueLoads(std::string_view catalogue, const std::string& name) {
  const pkgman::RepoParse parsed = pkgman::RepoFromBytes(catalogue, name);
  if (!parsed.complete) {
    return u::Error("catalogue " + name + " does not load: read incomplete (an over-long line?)");
  }
  if (parsed.nameless) {
    return u::Error("catalogue " + name + " does not load: keys before the first section (nameless package)");
  }
  return {};
}

u::Error WriteSignedCatalogue(const std::string& catalogue, const std::string& seed, const std::string& outDir,
                              std::string_view baseKey) {
  fileman::Sha1 sha;
  sha.update(catalogue.data(), catalogue.size());
  const fileman::Sha1Digest digest = sha.finish();
  std::string signature;
  if (u::Error e = SignMessage(seed, std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                               signature)) {
    return e;
  }
  const std::string plain = inFolder(outDir, ".repo.zip");
  std::unique_ptr<FileSink> sink;
  if (u::Error e = FileSink::create(plain, sink)) {
    return e;
  }
  ZipWriter zip(*sink);
  u::Error e = zip.addBytes(ZipItem{"main.repo"}, catalogue);
  if (!e) e = zip.addBytes(ZipItem{"main.repo.sig", 0644, 1700000000, false}, signature);
  if (!e) e = zip.finish();
  if (!e) e = sink->close();
  if (!e) e = EncipherFile(plain, inFolder(outDir, "repo"), baseKey, "repo");
  fileman::RemoveQuietly(plain);
  return e;
}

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
  if (!options.iconsFile.empty()) {
    const std::string digest = fileman::Hashfile(options.iconsFile);
    if (digest.empty()) {
      return u::Error("cannot read " + options.iconsFile);
    }
    if (u::Error e = EncipherFile(options.iconsFile, inFolder(options.outDir, digest), options.baseKey, digest)) {
      return e;
    }
    catalogue = WithIconsDigest(catalogue, digest);
  }
  if (u::Error e = copyParts(catalogue, options)) {
    return e;
  }
  if (u::Error e = WriteSignedCatalogue(catalogue, seed, options.outDir, options.baseKey)) {
    return e;
  }
  return WriteCataloguePage(catalogue, options.outDir, warning);
}

}  // namespace qvrepo
