// Signs and enciphers a catalogue as it stands, without the loader's check that
// qvrepo makes, so that tests can serve a validly signed catalogue the package
// manager must refuse. Usage: qvsigncat <catalogue> <seed-file> <out-dir>
#include <cstdio>
#include <string>

#include "deploy_settings.h"
#include "qvpm/u/files.h"
#include "tools/qvrepo/publish.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: qvsigncat <catalogue> <seed-file> <out-dir>\n", stderr);
    return 2;
  }
  std::string catalogue, seed;
  u::Error e = u::ReadFileBytes(argv[1], catalogue);
  if (!e) e = u::ReadFileBytes(argv[2], seed);
  const std::string key(deploy::kCipherBaseKey.begin(), deploy::kCipherBaseKey.end());
  if (!e) e = qvrepo::WriteSignedCatalogue(catalogue, seed, argv[3], key);
  if (e) {
    std::fprintf(stderr, "qvsigncat: %s\n", e.text().c_str());
    return 1;
  }
  return 0;
}
