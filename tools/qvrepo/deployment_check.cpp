/*
 * Compares the keys of a publication with those compiled in and returns what it finds as warnings,
 * never as an error. The cipher key is compared directly, while a seed is first turned into its
 * public key, the only form in which the signing keys are known here.
 */
#include "tools/qvrepo/deployment_check.h"

#include "deploy_settings.h"
#include "tools/qvrepo/signing.h"
#include "tools/qvrepo/test_deployment.h"

namespace qvrepo {
namespace {

template <std::size_t N>
bool sameBytes(std::string_view bytes, const std::array<std::uint8_t, N>& key) {
  // The size test must come first, since std::equal does not check the length of the second range.
  // The cast matters where char is signed: byte 200 would otherwise compare as -56.
  return bytes.size() == N && std::equal(key.begin(), key.end(), bytes.begin(),
                                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

}  // namespace

bool IsTestCipherKey(std::string_view key) { return sameBytes(key, kTestCipherKey); }

u::StringList DeploymentWarnings(std::string_view cipherKey, std::string_view seed) {
  u::StringList out;
  if (IsTestCipherKey(cipherKey)) {
    out.emplace_back(
        "the archives are enciphered with the public test deployment's cipher key (tests/fixtures/deploy/); "
        "give --cipher-key for a real deployment");
  }
  std::string publicKey;
  // A seed that yields no public key ends the checks without a warning about it.
  if (seed.empty() || PublicKeyOf(seed, publicKey)) {
    return out;
  }
  if (sameBytes(publicKey, kTestPublicKey)) {
    out.emplace_back(
        "the catalogue is signed with the public test deployment's seed (tests/fixtures/deploy/): anyone can "
        "sign for clients that trust it; never publish with it");
  }
  if (!sameBytes(publicKey, deploy::kRepoPublicKey)) {
    out.emplace_back(
        "the seed's public key is not the one this build's qvpm trusts (QV_REPO_PUBLIC_KEY_FILE): such clients "
        "refuse the catalogue (\"verify failed\"); build qvpm with the public key that keygen wrote beside the seed");
  }
  return out;
}

}  // namespace qvrepo
