// The download cipher: RC4 keyed with the deployment's base key combined with
// the remote file's name. Enciphering and deciphering are the same operation.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/stream.h"

namespace fileman {

// The key for `name`: the base key itself for an empty name; otherwise
// max(base length, name length) bytes capped at 255, byte i being
// base[i % base length] ^ name[i % name length].
std::string DeriveCipherKey(std::string_view baseKey, std::string_view name);

// A writer that passes every byte through the keystream for `name` (keyed
// from the deployment's base key) and on to `target`, which must outlive it.
// A cipher that cannot be created ends the process with "Fatal error"
// through check.
std::unique_ptr<Writer> CryptWriter(Writer& target, std::string_view name);

// The same with an explicit base key (the publishing tool and tests).
std::unique_ptr<Writer> CryptWriterWithKey(Writer& target, std::string_view baseKey, std::string_view name);

// A reader that yields what `source` yields, passed through the same keystream
// as CryptWriter(name): deciphering on read, so that a download can decipher on
// the thread that receives. Owns `source`. Ends the process with "Fatal error"
// through check like CryptWriter.
std::unique_ptr<Reader> CryptReader(std::unique_ptr<Reader> source, std::string_view name);

// The keystream for `name` (keyed from the deployment's base key) moved on by
// `offset` bytes, as it stands after deciphering that many: a broken download
// goes on deciphering where it stopped. Unlike CryptReader this never ends the
// process (it may run on a thread of its own); the library's refusal is the error.
u::Error KeystreamAt(std::string_view name, std::uint64_t offset, std::unique_ptr<Rc4>& cipher);

// Ends the process through check with "Fatal error" when the library cannot
// make the download cipher at all; a caller that will make keystreams on
// another thread calls it first, on its own.
void CheckKeystream();

// A reader that yields what `source` yields passed through `cipher`. Owns both.
std::unique_ptr<Reader> CipherReaderOf(std::unique_ptr<Reader> source, std::unique_ptr<Rc4> cipher);

}  // namespace fileman
