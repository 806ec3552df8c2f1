#include "qvpm/pkgman/listing.h"

#include "qvpm/u/console.h"

namespace pkgman {
namespace {

// Output goes out in pieces of about this size: a catalogue's listing is
// megabytes, and holding it whole only adds to the peak.
constexpr std::size_t kFlushBytes = 64 * 1024;

bool listed(const Package& p, const std::string& filter) {
  if (p.id.starts_with('_')) {
    return false;
  }
  return filter.empty() || p.id.find(filter) != std::string::npos ||
         p.description().find(filter) != std::string::npos;
}

}  // namespace

void ListPkgs(State& state, bool all, bool shortForm, const std::string& filter) {
  if (all) {
    state.main = RepoLoad(state.mainRepoPath);
  }
  const Repository& repo = all ? *state.main : state.local;
  std::string out;
  for (const auto& [id, package] : repo.packages) {
    if (!listed(*package, filter)) {
      continue;
    }
    out += shortForm ? id + " " : package->PrintLong();
    if (out.size() >= kFlushBytes) {
      u::WriteOut(out);
      out.clear();
    }
  }
  if (shortForm) {
    out += "\n";
  }
  u::WriteOut(out);
}

void PkgInfo(State& state, const std::string& id) {
  state.main = RepoLoad(state.mainRepoPath);
  const auto found = state.main->packages.find(id);
  if (found == state.main->packages.end()) {
    u::Fatal("Package " + id + " not found");
  }
  u::WriteOut(found->second->PrintExtraLong());
}

}  // namespace pkgman
