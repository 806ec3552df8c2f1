// qvcatsign: the signed catalogue archive of a served folder, for the tests of
// the package manager's catalogue checks. Both commands use the test
// deployment's cipher key.
//   qvcatsign read <served-dir> <catalogue>                the served archive's "main.repo"
//   qvcatsign write <catalogue> <served-dir> <seed> [--no-sig2]
//       "repo" signed for the catalogue as it stands; --no-sig2 leaves out
//       "main.repo.sig2", as archives of older publications are
// The last line is "error: <text>" or "ok".
#include <memory>
#include <string>
#include <vector>

#include "deploy_settings.h"
#include "qvpm/fileman/crypt.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/fileman/zip_reader.h"
#include "qvpm/pkgman/catalogue_trust.h"
#include "qvpm/u/files.h"
#include "tools/qvrepo/publish.h"
#include "tools/qvrepo/signing.h"
#include "tools/qvrepo/zip_writer.h"

namespace {

const std::string kBaseKey(deploy::kCipherBaseKey.begin(), deploy::kCipherBaseKey.end());

std::string inFolder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

u::Error read(const std::string& served, const std::string& out) {
  const std::string plain = inFolder(served, ".plain-repo.zip");
  if (u::Error e = qvrepo::EncipherFile(inFolder(served, "repo"), plain, kBaseKey, "repo")) {
    return e;
  }
  std::unique_ptr<fileman::ZipArchive> archive;
  u::Error e = fileman::ZipArchive::openFile(plain, archive);
  std::string catalogue;
  for (std::size_t i = 0; !e && i < archive->entries().size(); ++i) {
    const fileman::ZipEntry& entry = archive->entries()[i];
    std::unique_ptr<fileman::ReadCloser> reader;
    if (entry.name != "main.repo" || (e = archive->openEntry(entry, reader))) {
      continue;
    }
    std::vector<char> buffer(64 * 1024);
    for (std::size_t got = 1; !e && got > 0;) {
      e = reader->read(buffer.data(), buffer.size(), got);
      catalogue.append(buffer.data(), got);
    }
    break;
  }
  if (archive) {
    archive->close();
  }
  fileman::RemoveQuietly(plain);
  return e ? e : u::WriteFileBytes(out, catalogue);
}

u::Error write(const std::string& catalogueFile, const std::string& served, const std::string& seedFile, bool sig2) {
  std::string catalogue, seed, signature, signature2;
  u::Error e = u::ReadFileBytes(catalogueFile, catalogue);
  if (!e) e = u::ReadFileBytes(seedFile, seed);
  fileman::Sha1 sha;
  sha.update(catalogue.data(), catalogue.size());
  const fileman::Sha1Digest digest = sha.finish();
  if (!e) e = qvrepo::SignMessage(seed, std::string(digest.begin(), digest.end()), signature);
  if (!e) e = qvrepo::SignMessage(seed, pkgman::SecondSignatureMessage(catalogue), signature2);
  qvrepo::StringSink sink;
  qvrepo::ZipWriter zip(sink);
  if (!e) e = zip.addBytes(qvrepo::ZipItem{"main.repo"}, catalogue);
  if (!e) e = zip.addBytes(qvrepo::ZipItem{"main.repo.sig"}, signature);
  if (!e && sig2) e = zip.addBytes(qvrepo::ZipItem{"main.repo.sig2"}, signature2);
  if (!e) e = zip.finish();
  const std::string plain = inFolder(served, ".plain-repo.zip");
  if (!e) e = u::WriteFileBytes(plain, sink.bytes);
  if (!e) e = qvrepo::EncipherFile(plain, inFolder(served, "repo"), kBaseKey, "repo");
  fileman::RemoveQuietly(plain);
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  u::Error e;
  if (args.size() == 3 && args[0] == "read") {
    e = read(args[1], args[2]);
  } else if ((args.size() == 4 || (args.size() == 5 && args[4] == "--no-sig2")) && args[0] == "write") {
    e = write(args[1], args[2], args[3], args.size() == 4);
  } else {
    u::WriteErr("usage: qvcatsign read <served-dir> <catalogue> | write <catalogue> <served-dir> <seed> [--no-sig2]\n");
    return 2;
  }
  u::WriteOut(e ? "error: " + e.text() + "\n" : std::string("ok\n"));
  return e ? 1 : 0;
}
