#include "qvpm/pkgman/listing.h"

#include <algorithm>
#include <iterator>

#include "qvpm/pkgman/console_sink.h"
#include "qvpm/pkgman/listing_lines.h"
#include "qvpm/pkgman/listing_scan.h"
#include "qvpm/u/console.h"

namespace pkgman {
namespace {

// The keys the listing lines show, then the hash of the diagnostic line.
constexpr std::string_view kListedKeys[] = {"name", "version", "description", "build_date", "sha1"};
constexpr std::size_t kDescription = 2;
constexpr std::size_t kSha1 = 4;

// A package's value of `key`, "" when the scan did not keep that key.
std::string_view valueOf(const CatalogueScan& scan, std::size_t n, const std::vector<std::string_view>& keys,
                         std::string_view key) {
  const auto at = std::find(keys.begin(), keys.end(), key);
  return at == keys.end() ? std::string_view() : scan.value(n, static_cast<std::size_t>(at - keys.begin()));
}

// The catalogue's listing reads it without building its packages: the listing
// of tens of thousands costs about what reading the file does.
void listCatalogue(const State& state, const std::string& filter) {
  const bool hashes = state.debugLevel >= 2;
  const std::vector<std::string_view> keys(std::begin(kListedKeys), std::end(kListedKeys) - (hashes ? 0 : 1));
  const CatalogueScan scan = CatalogueScan::Read(state.mainRepoPath, keys);
  ConsoleSink out;   // takes everything: its writes never fail
  std::string line;  // one package's line, its room kept for the next
  for (std::size_t n = 0; n < scan.count(); ++n) {
    if (!Listed(scan.id(n), scan.value(n, kDescription), filter)) {
      continue;
    }
    line.clear();
    AppendLongLine(
        line, scan.id(n), [&](std::string_view key) { return valueOf(scan, n, keys, key); }, scan.size(n));
    (void)out.WriteString(line);
    if (hashes) {
      out.flush();  // the diagnostic line follows its listing line
      u::Debug("hash", std::string(scan.value(n, kSha1)));
    }
  }
}

}  // namespace

void ListPkgs(State& state, bool all, bool shortForm, const std::string& filter) {
  if (all && !shortForm) {
    listCatalogue(state, filter);
    return;
  }
  if (all) {
    state.main = RepoLoad(state.mainRepoPath);
  }
  const Repository& repo = all ? *state.main : state.local;
  ConsoleSink out;   // takes everything: its writes never fail
  std::string line;  // one package's line, its room kept for the next
  for (const auto& [id, package] : repo.packages) {
    if (!Listed(id, package->ValueView("description"), filter)) {
      continue;
    }
    if (shortForm) {
      (void)out.WriteString(id + " ");
      continue;
    }
    line.clear();
    package->AppendLong(line);
    (void)out.WriteString(line);
    if (state.debugLevel >= 2) {
      out.flush();  // the diagnostic line follows its listing line
      package->DebugHash();
    }
  }
  if (shortForm) {
    (void)out.WriteString("\n");
  }
}

void PkgInfo(State& state, const std::string& id) {
  std::vector<std::string_view> keys(std::begin(kListedKeys), std::end(kListedKeys));
  keys.insert(keys.end(), std::begin(kExtraLongKeys), std::end(kExtraLongKeys));
  const CatalogueScan scan = CatalogueScan::Read(state.mainRepoPath, keys, id);
  const std::size_t n = scan.find(id);
  if (n == scan.count()) {
    u::Fatal("Package " + id + " not found");
  }
  u::WriteOut(ExtraLongText([&](std::string_view key) { return valueOf(scan, n, keys, key); }, scan.size(n)));
  u::Debug("hash", std::string(scan.value(n, kSha1)));
}

}  // namespace pkgman
