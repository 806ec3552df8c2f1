// Keys that publishing reads from and writes into a catalogue: the parts'
// "sha1", the icon database's "sha1", "sha256" beside every "sha1", and
// "serial" in the section "_meta". Every other line stays as written.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "qvpm/u/utils.h"

namespace qvrepo {

// One line of catalogue text as the package manager's loader reads it.
struct CatalogueLine {
  enum class Kind { Other, Header, Key };
  Kind kind = Kind::Other;
  std::string_view section;  // the section the line is in (a header: its own name)
  std::string_view key, value;
};

// Calls `visit` with every line of `text` (its line end removed; a last line
// without one counts too) and what the line is. Lines of a multi-line value,
// and the line that opens it, are Other.
void ForEachCatalogueLine(std::string_view text,
                          const std::function<void(std::string_view raw, const CatalogueLine& line)>& visit);

// The "sha1" values of the catalogue's sections, except the icon database's.
u::StringList CataloguePartNames(std::string_view catalogue);

// The catalogue with the "sha1" of section "_icons" set (the section added when missing).
std::string WithIconsDigest(std::string_view catalogue, const std::string& sha1);

// The catalogue without its "sha256" lines and with "sha256 = <digest>" after
// every "sha1 = <name>" line whose name `sha256BySha1` knows.
std::string WithSha256(std::string_view catalogue, const std::map<std::string, std::string>& sha256BySha1);

// What the client checks an archive against besides its name: the SHA-256 of
// its plain content and its exact length as served.
struct ArchiveFacts {
  std::string sha256;
  std::uint64_t bytes = 0;
};

// The catalogue without its "sha256" and "bytes" lines and with "sha256 = ..."
// and "bytes = ..." after every "sha1 = <name>" line whose name is known.
std::string WithArchiveFacts(std::string_view catalogue, const std::map<std::string, ArchiveFacts>& factsBySha1);

// The catalogue without "serial" lines in its sections "_meta" and with
// "serial = <serial>" right under the header of the last one (the one the
// loader keeps); a section "_meta" holding only it is added when there is none.
std::string WithSerial(std::string_view catalogue, std::uint64_t serial);

// The serial of a new publication. The UTC time `unixSeconds` written as the
// number YYYYMMDDhhmmss, so it grows with the clock even when the published
// folder was made afresh, unless that is not above `previous` (the serial of the
// catalogue the folder holds): then previous + 1 (two publications in one
// second, a clock set back).
std::uint64_t NextSerial(std::optional<std::uint64_t> previous, std::int64_t unixSeconds);

}  // namespace qvrepo
