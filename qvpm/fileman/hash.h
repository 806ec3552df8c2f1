// SHA-1 digests of files and streams.
#pragma once
#include <optional>
#include <string>

#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/stream.h"

namespace fileman {

// 40 lower-case hexadecimal digits; empty when the file cannot be opened.
std::string Hashfile(const std::string& path);
// The 20 raw bytes; none when the file cannot be opened.
std::optional<Sha1Digest> hashfileB(const std::string& path);
// The digest of everything the reader yields up to its end or first error
// (not reported); the reader is closed afterwards.
Sha1Digest hashReadClose(ReadCloser& reader);

}  // namespace fileman
