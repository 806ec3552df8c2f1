#include "qvpm/pkgman/listing.h"

#include "qvpm/pkgman/console_sink.h"
#include "qvpm/u/console.h"

namespace pkgman {
namespace {

bool listed(const Package& p, const std::string& filter) {
  if (p.id.starts_with('_')) {
    return false;
  }
  return filter.empty() || p.id.find(filter) != std::string::npos || p.description().find(filter) != std::string::npos;
}

}  // namespace

void ListPkgs(State& state, bool all, bool shortForm, const std::string& filter) {
  if (all) {
    state.main = RepoLoad(state.mainRepoPath);
  }
  const Repository& repo = all ? *state.main : state.local;
  ConsoleSink out;   // takes everything: its writes never fail
  std::string line;  // one package's line, its room kept for the next
  for (const auto& [id, package] : repo.packages) {
    if (!listed(*package, filter)) {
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
  state.main = RepoLoad(state.mainRepoPath);
  const auto found = state.main->packages.find(id);
  if (found == state.main->packages.end()) {
    u::Fatal("Package " + id + " not found");
  }
  u::WriteOut(found->second->PrintExtraLong());
  found->second->DebugHash();
}

}  // namespace pkgman
