// qvrepo: the publisher's tool. Makes signing keys, packs folders into parts
// named by their SHA-1 and publishes a catalogue as a folder any web server
// serves, with a web page of the catalogue (index.html) for people to browse.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "deploy_settings.h"
#include "qvpm/fileman/fs.h"
#include "qvpm/u/files.h"
#include "tools/qvrepo/catalogue_advice.h"
#include "tools/qvrepo/deployment_check.h"
#include "tools/qvrepo/publish.h"
#include "tools/qvrepo/signing.h"

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  qvrepo keygen <seed-file> <public-key-file> [--force]\n"
    "  qvrepo pack <folder> <out-dir> [--cipher-key <file>]\n"
    "  qvrepo publish <catalogue> <parts-dir> <out-dir> --seed <file> [--icons <file>] [--cipher-key <file>]\n"
    "                 [--no-sources]\n";

// The first positional argument is the command itself. An empty string means that the option was
// not given.
struct Arguments {
  std::vector<std::string> positional;
  std::string seed, icons, cipherKey;
  bool force = false, noSources = false;
};

namespace fs = std::filesystem;

void warn(const std::string& text) { std::fprintf(stderr, "qvrepo: warning: %s\n", text.c_str()); }

// Options may stand anywhere among the positional arguments, and a repeated one keeps its last
// value. An option with a value takes the next argument whatever it looks like, so "--seed
// --force" names a file "--force". An unknown option counts as positional and normally fails the
// count check in main. The result is false only when the last argument is an option that lacks its
// value.
bool parse(const std::vector<std::string>& args, Arguments& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--force" || args[i] == "--no-sources") {
      (args[i] == "--force" ? out.force : out.noSources) = true;
      continue;
    }
    std::string* option = args[i] == "--seed"         ? &out.seed
                          : args[i] == "--icons"      ? &out.icons
                          : args[i] == "--cipher-key" ? &out.cipherKey
                                                      : nullptr;
    if (option == nullptr) {
      out.positional.push_back(args[i]);
    } else if (i + 1 < args.size()) {
      *option = args[++i];
    } else {
      return false;
    }
  }
  return true;
}

// The deployment's key unless a file names another one.
u::Error cipherKey(const Arguments& args, std::string& key) {
  if (args.cipherKey.empty()) {
    key.assign(deploy::kCipherBaseKey.begin(), deploy::kCipherBaseKey.end());
    return {};
  }
  return u::ReadFileBytes(args.cipherKey, key);
}

// The seed is made private before a byte of it is written (an existing file
// keeps its mode when it is truncated, so the mode is set on every run).
u::Error writeSecret(const std::string& path, std::string_view bytes) {
  if (u::Error e = u::WriteFileBytes(path, "")) {
    return e;
  }
  std::error_code ec;
  fs::permissions(fileman::PathFromUtf8(path), fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace, ec);
  // Giving up here leaves the file empty, so the seed is never written under a mode that could not
  // be set.
  if (ec) {
    return u::Error("chmod " + path + ": " + ec.message());
  }
  return u::WriteFileBytes(path, bytes);
}

// A deployment has one key pair: a second keygen over it would lock every
// client built with the old public key out, so it needs --force.
u::Error keygen(const Arguments& args) {
  const std::string& seedFile = args.positional[1];
  const std::string& publicFile = args.positional[2];
  // Both paths are checked before anything is created, so a refusal leaves the existing files as
  // they were.
  for (const std::string& path : {seedFile, publicFile}) {
    std::error_code ec;
    if (!args.force && fs::exists(fileman::PathFromUtf8(path), ec)) {
      return u::Error(path +
                      " exists: keygen does not overwrite a deployment's keys (clients built with the old "
                      "public key would refuse every later catalogue); --force writes new ones");
    }
  }
  for (const std::string& path : {seedFile, publicFile}) {
    std::error_code ec;
    // The error is dropped on purpose of the flow here: a bare file name has an empty parent and
    // needs no folder, and where a needed folder is missing, the write below fails and reports it.
    fs::create_directories(fileman::PathFromUtf8(path).parent_path(), ec);
  }
  std::string seed, publicKey;
  if (u::Error e = qvrepo::GenerateKeyPair(seed, publicKey)) {
    return e;
  }
  // The seed goes first. If writing the public key then fails, the seed file is already there, and
  // a repeated keygen stops at the check above unless --force is given.
  if (u::Error e = writeSecret(seedFile, seed)) {
    return e;
  }
  if (u::Error e = u::WriteFileBytes(publicFile, publicKey)) {
    return e;
  }
  std::error_code ec;
  // An absolute path still holds when configure runs in another directory; if it cannot be found,
  // the path is printed as it was given.
  const fs::path absolute = fs::absolute(fileman::PathFromUtf8(publicFile), ec);
  std::printf(
      "wrote the signing seed %s (secret, readable by its owner only: publish --seed signs with it)\n"
      "wrote the public key %s\n"
      "the public key must be built into qvpm: configure with -DQV_REPO_PUBLIC_KEY_FILE=%s\n",
      seedFile.c_str(), publicFile.c_str(),
      fileman::PathToUtf8(ec ? fileman::PathFromUtf8(publicFile) : absolute).c_str());
  return {};
}

u::Error pack(const Arguments& args) {
  std::string key, sha1;
  if (u::Error e = cipherKey(args, key)) {
    return e;
  }
  // Packing signs nothing, so the empty seed limits this to the check of the cipher key.
  for (const std::string& text : qvrepo::DeploymentWarnings(key, "")) {
    warn(text);
  }
  std::error_code ec;
  fs::create_directories(fileman::PathFromUtf8(args.positional[2]), ec);
  if (u::Error e = qvrepo::PackFolder(args.positional[1], args.positional[2], key, sha1)) {
    return e;
  }
  // Only the part's name goes to standard output, while warnings go to standard error, so a script
  // can capture the name directly.
  std::printf("%s\n", sha1.c_str());
  return {};
}

// What publish refuses or warns about before it writes anything.
u::Error adviseOnCatalogue(const Arguments& args, const qvrepo::PublishOptions& options) {
  // Everything that can refuse the catalogue runs before the first warning is printed, so a
  // refused one shows its error alone. The options must already hold the cipher key, which the
  // deployment check below reads. Reading the seed here also makes a missing seed file stop the
  // run before Publish is called.
  std::string catalogue, seed;
  if (u::Error e = u::ReadFileBytes(options.catalogue, catalogue)) {
    return e;
  }
  if (u::Error e = u::ReadFileBytes(options.seedFile, seed)) {
    return e;
  }
  if (u::Error e = qvrepo::CheckCatalogueLoads(catalogue, options.catalogue)) {
    return e;
  }
  // The option lifts this one check; the catalogue must still load, and the warnings are still
  // given.
  if (!args.noSources) {
    if (u::Error e = qvrepo::CheckCatalogueSources(catalogue, options.catalogue)) {
      return e;
    }
  }
  for (const std::string& text : qvrepo::CatalogueWarnings(catalogue, options.catalogue)) {
    warn(text);
  }
  for (const std::string& text : qvrepo::DeploymentWarnings(options.baseKey, seed)) {
    warn(text);
  }
  return {};
}

u::Error publish(const Arguments& args) {
  // The values are matched to the fields by position, so this list must follow the order in which
  // PublishOptions declares them. The output folder, the last positional argument, comes after the
  // icons and the seed file. Swapped strings would still compile.
  qvrepo::PublishOptions options{args.positional[1], args.positional[2], args.icons, args.seed, args.positional[3], {}};
  if (u::Error e = cipherKey(args, options.baseKey)) {
    return e;
  }
  if (u::Error e = adviseOnCatalogue(args, options)) {
    return e;
  }
  std::string warning;
  u::Error e = qvrepo::Publish(options, warning);
  // On failure the warning is dropped and only the error reaches the user.
  if (!e && !warning.empty()) {
    warn(warning);
  }
  return e;
}

}  // namespace

// The exit status is 2 for a wrong command line, after printing the usage, 1 when a command fails,
// and 0 on success, also when warnings were printed.
int main(int argc, char** argv) {
  Arguments args;
  const std::vector<std::string> raw(argv + 1, argv + argc);
  if (!parse(raw, args) || args.positional.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string& command = args.positional[0];
  // The count includes the command: "pack in out" gives 3. The commands index the positional
  // arguments without checking, so the tests below must let through only calls with enough of
  // them. A publish without --seed ends in the usage text as well.
  const std::size_t count = args.positional.size();
  u::Error result;
  if (command == "keygen" && count == 3) {
    result = keygen(args);
  } else if (command == "pack" && count == 3) {
    result = pack(args);
  } else if (command == "publish" && count == 4 && !args.seed.empty()) {
    result = publish(args);
  } else {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (result) {
    std::fprintf(stderr, "qvrepo: %s\n", result.text().c_str());
    return 1;
  }
  return 0;
}
