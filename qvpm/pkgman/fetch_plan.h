// Which archives a run will fetch, and how many at once.
#pragma once
#include <string>
#include <vector>

#include "qvpm/pkgman/state.h"

namespace pkgman {

inline constexpr int kDefaultParallelDownloads = 4;
inline constexpr int kMostParallelDownloads = 16;

// The user's setting "parallel_downloads" in the "_meta" section of the local
// repository (beside the source list): how many archives are fetched at once;
// 1 fetches each in its turn, as the run needs it. A value that is not a whole
// number from 1 to 16 counts as absent, giving 4: a typo should neither turn
// the feature off nor open a hundred connections to a mirror.
int ParallelDownloads(const Repository& local);

// The archives that installPkg will fetch for these catalogue packages, called
// in this order, in the order it fetches them: per package that differs from
// its installed copy the changed parts, last part first; after a first
// installation the packages of its "require_install" the same way. Each package
// and each archive once. What the run then does differently (a declined
// update, a skipped package) only makes the plan fetch in vain.
std::vector<std::string> PlanArchives(const State& state, const std::vector<PackagePtr>& packages);

}  // namespace pkgman
