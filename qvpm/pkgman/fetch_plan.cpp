/*
 * Predicts, without installing anything, which archives a run will need and in what order.
 * PlanArchives walks the packages through one Planner, whose seen ids and archive list span the
 * whole walk; ParallelDownloads reads from the local repository how many transfers may run at
 * once.
 */
#include "qvpm/pkgman/fetch_plan.h"

#include <algorithm>
#include <set>

#include "qvpm/pkgman/install.h"

namespace pkgman {
namespace {

struct Planner {
  const State& state;
  std::set<std::string> seen;
  std::vector<std::string> archives;

  void add(const std::string& sha1) {
    if (!sha1.empty() && std::find(archives.begin(), archives.end(), sha1) == archives.end()) {
      archives.push_back(sha1);
    }
  }

  void required(const Package& p) {
    if (!state.main) {
      return;
    }
    for (const std::string& id : u::Split(p.Value("require_install"), " ")) {
      const auto it = state.main->packages.find(id);
      if (id != p.id && it != state.main->packages.end()) {
        package(it->second);
      }
    }
  }

  void package(const PackagePtr& p) {
    // Marked before its requirements are walked, so packages that require each other end the
    // recursion here.
    if (!seen.insert(p->id).second) {
      return;  // installed by then: nothing more to fetch
    }
    const auto found = state.local.packages.find(p->id);
    const Package* installed = found == state.local.packages.end() ? nullptr : found->second.get();
    if (installed && SameVersion(*p, *installed)) {
      return;
    }
    for (const PartPlan& step : PlanInstall(*p, installed)) {
      if (!step.unchanged) {
        add(step.part->sha1());
      }
    }
    // Requirements are followed only for a package not yet installed, and after its own archives.
    if (!installed && p->extra.contains("require_install")) {
      required(*p);
    }
  }
};

}  // namespace

int ParallelDownloads(const Repository& local) {
  const auto meta = local.packages.find("_meta");
  if (meta == local.packages.end()) {
    return kDefaultParallelDownloads;
  }
  const auto [value, valid] = meta->second->GetInt("parallel_downloads");
  // A value out of range, such as 0, gives the default; it is not clamped to the nearest limit.
  return valid && value >= 1 && value <= kMostParallelDownloads ? static_cast<int>(value) : kDefaultParallelDownloads;
}

std::vector<std::string> PlanArchives(const State& state, const std::vector<PackagePtr>& packages) {
  Planner planner{state, {}, {}};
  for (const PackagePtr& p : packages) {
    planner.package(p);
  }
  return planner.archives;
}

}  // namespace pkgman
