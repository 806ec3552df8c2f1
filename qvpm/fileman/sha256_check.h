// The SHA-256 check of a fetched archive, beside the SHA-1 that names it.
//
// A catalogue may carry a "sha256" key next to "sha1" for a package, a part or
// the icon database. Archives are still named and first checked by their SHA-1;
// when the key is there, the fetched file must also have that SHA-256, so that
// a second file with the same SHA-1 (a collision) is refused. The download
// computes both digests while it writes, so the file is not read again.
#pragma once
#include <string>

#include "qvpm/u/errors.h"

namespace fileman {

// No error when `expected` is empty (no "sha256" key: nothing more to check).
// Otherwise `actual` must equal `expected` byte for byte (lower case, like the
// SHA-1 comparison); else "не сопадает хэш!", the SHA-1 check's text. An empty
// `actual` (no digest computed) never matches.
u::Error CheckSha256(const std::string& actual, const std::string& expected);

}  // namespace fileman
