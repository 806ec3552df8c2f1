// qvcatsign: the signed catalogue archive of a served folder, for the tests of
// the package manager's catalogue checks, signed without qvrepo's checks. Both
// commands use the test deployment's cipher key.
//   qvcatsign read <served-dir> <catalogue>                the served archive's "main.repo"
//   qvcatsign write <catalogue> <served-dir> <seed> [--no-sig2]
//       "repo" signed for the catalogue as it stands; --no-sig2 leaves out
//       "main.repo.sig2", as archives of older publications are
// The last line is "error: <text>" or "ok".
#include <string>
#include <vector>

#include "deploy_settings.h"
#include "qvpm/u/console.h"
#include "qvpm/u/files.h"
#include "tools/qvrepo/publish.h"

namespace {

const std::string kBaseKey(deploy::kCipherBaseKey.begin(), deploy::kCipherBaseKey.end());

u::Error read(const std::string& served, const std::string& out) {
  std::string catalogue;
  u::Error e = qvrepo::ReadPublishedCatalogue(served, kBaseKey, catalogue);
  return e ? e : u::WriteFileBytes(out, catalogue);
}

u::Error write(const std::string& catalogueFile, const std::string& served, const std::string& seedFile, bool sig2) {
  std::string catalogue, seed;
  u::Error e = u::ReadFileBytes(catalogueFile, catalogue);
  if (!e) e = u::ReadFileBytes(seedFile, seed);
  return e ? e : qvrepo::WriteSignedCatalogue(catalogue, seed, served, kBaseKey, sig2);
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
