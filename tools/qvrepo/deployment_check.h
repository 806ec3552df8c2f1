// Which keys a publication is made with, as far as qvrepo can tell: the public
// test deployment of tests/fixtures/deploy/, or the deployment this qvrepo
// (and the qvpm built beside it) was configured with.
#pragma once
#include <string>
#include <string_view>

#include "qvpm/u/utils.h"

namespace qvrepo {

bool IsTestCipherKey(std::string_view key);

// Warnings about the keys of a publication: the test deployment's cipher key;
// a seed whose public key is the test deployment's; a seed whose public key is
// not the one this build's qvpm trusts (its clients would refuse the catalogue
// with "verify failed"). An empty seed is not looked at (pack has none).
u::StringList DeploymentWarnings(std::string_view cipherKey, std::string_view seed);

}  // namespace qvrepo
