// Ed25519 keys and signatures of the publishing side (libgcrypt).
#pragma once
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"

namespace qvrepo {

// A fresh key pair: the 32-byte private seed and the 32-byte public key.
u::Error GenerateKeyPair(std::string& seed, std::string& publicKey);

// The public key that belongs to a 32-byte seed.
u::Error PublicKeyOf(std::string_view seed, std::string& publicKey);

// The 64-byte pure Ed25519 signature of `message` made with the seed.
u::Error SignMessage(std::string_view seed, std::string_view message, std::string& signature);

}  // namespace qvrepo
