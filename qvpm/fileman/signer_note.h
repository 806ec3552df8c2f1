// Why a signed archive's signature does not verify, in words for the person
// who published it. "verify failed" alone cannot tell a catalogue signed with
// another deployment's seed (a publisher's own keygen, a client built with the
// test deployment) from one changed after signing; the signer's public key,
// which qvrepo writes beside the signatures (`name` + ".key"), can.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "qvpm/fileman/zip_reader.h"

namespace fileman {

inline constexpr const char* kSignerKeySuffix = ".key";

// One line (without its line end) for an archive whose payload `name` failed
// the check against `trustedKey`. Never ends the process: any archive, however
// damaged, gives some line.
std::string SignatureMismatchNote(ZipArchive& archive, const std::string& name, std::string_view trustedKey);

// The same for the archive at `path`, against the deployment's public key.
std::string SignatureMismatchNote(const std::string& path, const std::string& name);

}  // namespace fileman
