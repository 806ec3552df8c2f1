// Transfers that outlive the run: an archive being fetched is written to a
// folder of its own under the user's folder ("user\partial\<sha1>") beside a
// small state file ("<sha1>.state": the URL that sends the bytes and the
// validators and length it gave). A run that is killed, crashes or is closed
// leaves both; the next run that fetches the same archive continues from the
// same source while the validators still hold (resume.h), and the whole file
// is checked against its digest before it is used. Only the archive's bytes
// are kept: their digests are taken again from the file when it is taken up.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "qvpm/u/console.h"

namespace fileman {

struct KeptTransfer {
  std::string url;
  std::string etag;
  std::string lastModified;
  std::optional<std::uint64_t> total;
};

inline constexpr const char* kKeptTransfersFolder = "partial";

// The state file of the kept archive `path` (path + ".state").
std::string KeptStatePath(const std::string& path);

// Reads the state beside `path`; none when either file is missing or the state
// does not read back as written (the pair is then removed).
std::optional<KeptTransfer> LoadKeptTransfer(const std::string& path);

// Writes the state beside `path` (replacing it); failures only cost the resume
// (a debugging line to `out`).
void SaveKeptTransfer(const std::string& path, const KeptTransfer& state, u::Output& out);

// Removes the state beside `path` (the transfer is done or given up).
void ForgetKeptTransfer(const std::string& path);

// Removes from `folder` the pieces nobody will continue: those whose name is
// not in `wanted` (the archives the catalogue names) and those untouched for a
// week; a missing folder is nothing to do. `now` in seconds since 1970.
void PruneKeptTransfers(const std::string& folder, const std::set<std::string>& wanted, std::int64_t now);

}  // namespace fileman
