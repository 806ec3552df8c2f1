/*
 * Keeps a five-line text record beside a partly fetched archive so that a later run can pick it
 * up. Saving and loading share one fixed line order, so a change to either must be matched in the
 * other. Loading removes both files when it rejects the pair, while forgetting removes only the
 * record. Pruning goes by file name and age and never opens a record.
 */
#include "qvpm/fileman/kept_transfers.h"

#include <vector>

#include "qvpm/fileman/tempfile.h"
#include "qvpm/u/disk.h"
#include "qvpm/u/files.h"

namespace fileman {
namespace {

constexpr std::size_t kLongestState = 4096;
constexpr std::int64_t kWeek = 7 * 24 * 3600;
constexpr std::string_view kStateSuffix = ".state";

// Text after the last newline is dropped, so a record cut off before its final newline yields
// fewer than five lines and is rejected on loading.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// A failed Stat gives 0, which pruning sees as older than a week.
std::int64_t modifiedSeconds(const u::NativePath& path) {
  u::disk::Status status;
  return u::disk::Stat(path, status) ? 0 : status.modified;
}

}  // namespace

std::string KeptStatePath(const std::string& path) { return path + std::string(kStateSuffix); }

std::optional<KeptTransfer> LoadKeptTransfer(const std::string& path) {
  std::string text;
  if (!u::FileExists(path) || u::ReadFileBytes(KeptStatePath(path), text) || text.size() > kLongestState) {
    RemoveQuietly(path);
    RemoveQuietly(KeptStatePath(path));
    return std::nullopt;
  }
  const std::vector<std::string> lines = linesOf(text);
  KeptTransfer state;
  if (lines.size() != 5 || lines[0] != "qvpm partial 1" || lines[1].empty()) {
    RemoveQuietly(path);
    RemoveQuietly(KeptStatePath(path));
    return std::nullopt;
  }
  state.url = lines[1];
  state.etag = lines[2];
  state.lastModified = lines[3];
  // At most 19 digits pass, and 9999999999999999999 still fits in 64 bits, so stoull cannot
  // overflow. Anything else leaves the total unset without rejecting the record.
  if (!lines[4].empty() && lines[4].size() < 20 && lines[4].find_first_not_of("0123456789") == std::string::npos) {
    state.total = std::stoull(lines[4]);
  }
  return state;
}

void SaveKeptTransfer(const std::string& path, const KeptTransfer& state, u::Output& out) {
  for (const std::string* value : {&state.url, &state.etag, &state.lastModified}) {
    if (value->find_first_of("\r\n") != std::string::npos) {
      ForgetKeptTransfer(path);  // cannot be written as one line: not kept
      return;
    }
  }
  // An unknown total still writes its empty line, keeping the count at five.
  const std::string text = "qvpm partial 1\n" + state.url + "\n" + state.etag + "\n" + state.lastModified + "\n" +
                           (state.total ? std::to_string(*state.total) : std::string()) + "\n";
  if (u::Error e = u::WriteFileBytes(KeptStatePath(path), text)) {
    u::DebugTo(out, "kept transfer:", e);
  }
}

void ForgetKeptTransfer(const std::string& path) { RemoveQuietly(KeptStatePath(path)); }

void PruneKeptTransfers(const std::string& folder, const std::set<std::string>& wanted, std::int64_t now) {
  std::vector<std::string> names;
  if (u::disk::ListDir(u::NativePath(folder), names)) {
    return;
  }
  for (const std::string& entry : names) {
    const u::NativePath path = u::NativePath(folder) / entry;
    std::string_view name = entry;
    // A record is looked up under its archive's name, since `wanted` holds names without the
    // suffix.
    if (name.ends_with(kStateSuffix)) {
      name.remove_suffix(kStateSuffix.size());
    }
    // A file modified at 1000 stays through 605800 and goes from 605801.
    if (!wanted.contains(std::string(name)) || modifiedSeconds(path) + kWeek < now) {
      RemoveQuietly(path.str());
    }
  }
}

}  // namespace fileman
