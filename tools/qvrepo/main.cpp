// qvrepo: the publisher's tool. Makes signing keys, packs folders into parts
// named by their SHA-1 and publishes a catalogue as a folder any web server
// serves, with a web page of the catalogue (index.html) for people to browse.
#include <cstdio>
#include <string>
#include <vector>

#include "deploy_settings.h"
#include "qvpm/u/files.h"
#include "tools/qvrepo/publish.h"
#include "tools/qvrepo/signing.h"

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  qvrepo keygen <seed-file> <public-key-file>\n"
    "  qvrepo pack <folder> <out-dir> [--cipher-key <file>]\n"
    "  qvrepo publish <catalogue> <parts-dir> <out-dir> --seed <file> [--icons <file>] [--cipher-key <file>]\n";

// positional[0] is the command itself, so its operands start at index 1. Options may stand
// anywhere between them.
struct Arguments {
  std::vector<std::string> positional;
  std::string seed, icons, cipherKey;
};

// Fails only when an option is the last argument and has no value. The argument after an option is
// taken as its value whatever it looks like: "--seed --icons" makes "--icons" the seed path. A
// repeated option keeps its last value. An unknown option counts as positional, which normally
// makes the count wrong and brings up the usage text in main().
bool parse(const std::vector<std::string>& args, Arguments& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string* option = args[i] == "--seed" ? &out.seed
                          : args[i] == "--icons" ? &out.icons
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

// Both keys exist in memory before either file is written, so a failed generation touches no file.
// The seed goes first: the public key is written only once its seed has been stored.
u::Error keygen(const Arguments& args) {
  std::string seed, publicKey;
  if (u::Error e = qvrepo::GenerateKeyPair(seed, publicKey)) {
    return e;
  }
  if (u::Error e = u::WriteFileBytes(args.positional[1], seed)) {
    return e;
  }
  return u::WriteFileBytes(args.positional[2], publicKey);
}

u::Error pack(const Arguments& args) {
  std::string key, sha1;
  if (u::Error e = cipherKey(args, key)) {
    return e;
  }
  if (u::Error e = qvrepo::PackFolder(args.positional[1], args.positional[2], key, sha1)) {
    return e;
  }
  // The digest is all this command prints to standard output; errors go to standard error in
  // main().
  std::printf("%s\n", sha1.c_str());
  return {};
}

u::Error publish(const Arguments& args) {
  // Filled by position, so the order must follow the fields of PublishOptions: the icons and seed
  // paths come before the output folder. The last field, the base key, starts empty and is set by
  // cipherKey() below.
  qvrepo::PublishOptions options{args.positional[1], args.positional[2], args.icons, args.seed, args.positional[3], {}};
  if (u::Error e = cipherKey(args, options.baseKey)) {
    return e;
  }
  std::string warning;
  u::Error e = qvrepo::Publish(options, warning);
  // A warning does not change the exit code, and it is shown only when publishing succeeded;
  // otherwise main() prints the error alone.
  if (!e && !warning.empty()) {
    std::fprintf(stderr, "qvrepo: warning: %s\n", warning.c_str());
  }
  return e;
}

}  // namespace

// Returns 0 on success, 1 when a command failed and 2 when the command line was wrong.
int main(int argc, char** argv) {
  Arguments args;
  const std::vector<std::string> raw(argv + 1, argv + argc);
  // The test for an empty list must come before positional[0] is read below.
  if (!parse(raw, args) || args.positional.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string& command = args.positional[0];
  const std::size_t count = args.positional.size();
  u::Error result;
  // The counts include the command, so "pack in out" has 3. Options that a command does not use
  // are accepted and ignored; only publish insists on one, the seed.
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
