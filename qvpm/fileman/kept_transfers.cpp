#include "qvpm/fileman/kept_transfers.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/u/files.h"

namespace fileman {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kLongestState = 4096;
constexpr std::int64_t kWeek = 7 * 24 * 3600;
constexpr std::string_view kStateSuffix = ".state";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::int64_t modifiedSeconds(const fs::path& path) {
  std::error_code ec;
  const auto time = fs::last_write_time(path, ec);
  if (ec) {
    return 0;
  }
  const auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace

std::string KeptStatePath(const std::string& path) { return path + std::string(kStateSuffix); }

std::optional<KeptTransfer> LoadKeptTransfer(const std::string& path) {
  std::string text;
  std::error_code ec;
  const bool present = fs::exists(PathFromUtf8(path), ec);
  if (!present || u::ReadFileBytes(KeptStatePath(path), text) || text.size() > kLongestState) {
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
  const std::string text = "qvpm partial 1\n" + state.url + "\n" + state.etag + "\n" + state.lastModified + "\n" +
                           (state.total ? std::to_string(*state.total) : std::string()) + "\n";
  if (u::Error e = u::WriteFileBytes(KeptStatePath(path), text)) {
    u::DebugTo(out, "kept transfer:", e);
  }
}

void ForgetKeptTransfer(const std::string& path) { RemoveQuietly(KeptStatePath(path)); }

void PruneKeptTransfers(const std::string& folder, const std::set<std::string>& wanted, std::int64_t now) {
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = PathToUtf8(it->path().filename());
    if (name.ends_with(kStateSuffix)) {
      name.resize(name.size() - kStateSuffix.size());
    }
    if (!wanted.contains(name) || modifiedSeconds(it->path()) + kWeek < now) {
      RemoveQuietly(PathToUtf8(it->path()));
    }
  }
}

}  // namespace fileman
