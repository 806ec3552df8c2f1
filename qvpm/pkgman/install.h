// Installation and update of catalogue packages, part by part: only the parts
// whose archive changed are fetched, and all of them are fetched and checked
// before the first old part is removed.
#pragma once
#include <string>
#include <vector>

#include "qvpm/pkgman/services.h"

namespace pkgman {

// Same "sha1", same number of parts, and every catalogue part has an installed
// part of the same id with the same "sha1".
bool SameVersion(const Package& catalogue, const Package& installed);

// Whether the catalogue package forces its update over the installed copy:
// both "force_update_version" values are integers and the installed one is smaller.
bool CheckForceUpdate(const Package& catalogue, const Package* installed);

// One part of an installation, in the order of work (last part first).
struct PartPlan {
  PackagePtr part;         // the catalogue part
  PackagePtr old;          // the installed part of the same id, or null
  bool unchanged = false;  // same archive: nothing is fetched, removed or registered
};
std::vector<PartPlan> PlanParts(const Package& p, const Package* installed);
// The parts installPkg works through for the catalogue package `p` over the
// `installed` copy (null: none): PlanParts over that copy, or over none when a
// replace group that holds the package removes the installed copy first. The
// archives fetched ahead are planned with it, so both follow one decision.
std::vector<PartPlan> PlanInstall(const Package& p, const Package* installed);

// The action "-i": every name looked up in the catalogue first (a missing one
// is fatal), then installed in order, then the deferred actions.
void InstallBatch(Services& sv, const u::StringList& names);

// Installs or updates one catalogue package; false when nothing was done.
bool installPkg(Services& sv, const PackagePtr& p);

}  // namespace pkgman
