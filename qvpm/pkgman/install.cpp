#include "qvpm/pkgman/install.h"

#include <cstdlib>
#include <map>

#include "qvpm/pkgman/confine.h"
#include "qvpm/pkgman/fetch_ahead.h"
#include "qvpm/pkgman/fetch_plan.h"
#include "qvpm/pkgman/leftovers.h"
#include "qvpm/pkgman/part_changes.h"
#include "qvpm/pkgman/prepared_archives.h"
#include "qvpm/pkgman/register.h"
#include "qvpm/pkgman/remove.h"
#include "qvpm/u/quit.h"
#include "qvpm/uini/fsys.h"

namespace pkgman {
namespace {

const Package* findPart(const Package& p, const std::string& id) {
  for (const PackagePtr& s : p.subs) {
    if (s->id == id) {
      return s.get();
    }
  }
  return nullptr;
}

[[noreturn]] void unpackFailed(const Package& s, const u::Error& e) {
  u::Check(u::Error("Ошибка: не удалсь установить пакет " + s.id + ": " + e.text()), "не удалось распаковать пакет");
  // Ends the function on every path, as [[noreturn]] demands, whatever Check does.
  u::Quit(1);
}

std::string partFolder(Services& sv, const Package& s) { return uini::fsys::NativePath(s.GetAbsPath(sv.state.root)); }

// The folders this install stages in or sets old files aside in, noted
// before anything is written there, so that a later run finds what a kill left.
void noteStaging(Services& sv, const std::vector<PartPlan>& plan, StagingJournal& journal) {
  u::StringList folders;
  for (const PartPlan& step : plan) {
    if (!step.unchanged) {
      folders.push_back(partFolder(sv, *step.part));
      if (step.old) {
        folders.push_back(partFolder(sv, *step.old));
      }
    }
  }
  u::Check(journal.note(folders), "не удалось распаковать пакет");
}

// Every changed part's archive fetched and extracted into a staging folder
// before anything installed is touched: an archive that cannot be fetched or
// unpacked (bad CRC, full disk) leaves the installed version whole.
void prepareChangedParts(Services& sv, const std::vector<PartPlan>& plan, PreparedArchives& prepared,
                         StagingJournal& journal) {
  std::vector<std::string> changed;
  for (const PartPlan& step : plan) {
    if (!step.unchanged) {
      changed.push_back(step.part->sha1());
    }
  }
  sv.archives.expect(changed);  // several changed parts arrive at once
  noteStaging(sv, plan, journal);
  for (const PartPlan& step : plan) {
    if (!step.unchanged) {
      if (u::Error e = prepared.fetch(step.part->sha1(), step.part->Value("sha256"), sv.state.sources)) {
        unpackFailed(*step.part, e);
      }
    }
  }
  for (const PartPlan& step : plan) {
    if (!step.unchanged && !step.part->sha1().empty()) {
      if (u::Error e = prepared.stage(step.part->sha1(), partFolder(sv, *step.part))) {
        unpackFailed(*step.part, e);
      }
    }
  }
}

// The part's staged files moved into its folder; false with the error when
// that failed (the folder as it was before). `placed` lists what came in.
bool unpackPart(Services& sv, Package& s, bool update, PreparedArchives& prepared, u::Error& error,
                u::StringList& placed) {
  if (s.sha1().empty()) {
    return true;
  }
  fileman::UnzipResult result = prepared.commit(s.sha1(), partFolder(sv, s), !update);
  if (result.error) {
    error = result.error;
    return false;
  }
  std::string joined;
  for (size_t i = 0; i < result.names.size(); ++i) {
    joined += (i ? "\n" : "") + result.names[i];
  }
  s.extra.insert_or_assign("installed_files", joined);
  placed = std::move(result.placed);
  return true;
}

// An unchanged part keeps its whole installed record.
void keepInstalledRecord(Package& s, const Package& old) {
  // Equal keys take the installed value, among them the file list that a skipped unpack would not
  // supply; keys found just in the catalogue stay.
  for (const auto& [key, value] : old.extra) {
    s.extra.insert_or_assign(key, value);
  }
}

// One changed part: an update's old files are moved aside, then the new ones
// come in. When either step fails, this part and the ones changed before it
// are put back before the run ends.
void changePart(Services& sv, const Package& p, Package& s, Package* old, PreparedArchives& prepared,
                PartChanges& changes) {
  std::unique_ptr<fileman::SetAside> aside;
  if (old) {
    old->extra.insert_or_assign("_new_exclude_update", s.Value("exclude_update"));
    if (u::Error e = unregisterPkg(sv, *old, false)) {
      u::WriteOut("Error: can't unregister package: " + e.text() + "\n");
    }
    aside = std::make_unique<fileman::SetAside>();
    if (u::Error e = SetAsideFiles(*old, sv.state.root, *aside)) {
      changes.undo();
      u::Check(e, "не удалось удалить пакет " + p.id + "." + s.id);
    }
  }
  u::Error error;
  u::StringList placed;
  if (!unpackPart(sv, s, old != nullptr, prepared, error, placed)) {
    if (aside) {
      if (u::Error e = aside->restore()) {
        u::WriteErr("Error: " + e.text() + "\n");
      }
    }
    changes.undo();
    unpackFailed(s, error);
  }
  changes.add(old, std::move(aside), placed);
}

// A part counts as updated only when it was installed before: a part new in
// this version is unpacked with overwrite and registered like a first install
// (a new plug-in part enters the host's list).
void installParts(Services& sv, const Package& p, const std::vector<PartPlan>& plan, PreparedArchives& prepared,
                  PartChanges& changes) {
  for (const PartPlan& step : plan) {
    Package& s = *step.part;
    if (step.unchanged) {
      keepInstalledRecord(s, *step.old);
      continue;
    }
    const bool update = step.old != nullptr;
    u::Debug("install_sub", p.id, s.id);
    changePart(sv, p, s, step.old.get(), prepared, changes);
    if (u::Error e = registerPkg(sv, s, update)) {
      u::WriteErr("Error: " + e.text() + "\n");
    }
  }
}

// The package's record; a record that cannot be saved undoes the parts'
// changes, so the tree stays as the saved record says.
void record(Services& sv, const PackagePtr& p, PartChanges& changes) {
  sv.state.local.packages.insert_or_assign(p->id, p);
  if (sv.state.local.Write()) {
    changes.undo();
    u::Fatal("Не удалось сохранить репозиторий");
  }
  changes.keep();
}

void replaceGroup(Services& sv, const std::string& group) {
  // Gathered first, because removing packages can change the map and upset a loop running over it.
  // The shared pointers also keep each member alive during its removal.
  std::vector<PackagePtr> members;
  for (const auto& [id, q] : sv.state.local.packages) {
    if (id.starts_with(group)) {
      members.push_back(q);
    }
  }
  for (const PackagePtr& q : members) {
    u::WriteOut("Replacing package: " + q->id + "\n");
    removePkg(sv, *q);
  }
}

void installRequired(Services& sv, const Package& p) {
  u::Debug("install required packages");
  const Repository& main = MainRepo(sv.state);
  for (const std::string& id : u::Split(p.Value("require_install"), " ")) {
    const auto it = main.packages.find(id);
    // Ids missing from the catalogue are passed over without a message, and so is a package that
    // names itself.
    if (id != p.id && it != main.packages.end()) {
      installPkg(sv, it->second);
    }
  }
}

// Announces the work; false when the installed copy is already this version.
bool announce(Services& sv, const Package& p, const Package* installed) {
  if (!installed) {
    u::WriteOut("\nУстановка пакета " + p.id + " (" + p.name() + ") ...\n");
    return true;
  }
  if (SameVersion(p, *installed)) {
    u::WriteOut("Обновление пакета " + p.id + " не требуется\n");
    return false;
  }
  u::WriteOut("Обновление пакета " + p.id + " (" + p.name() + ") ...\n");
  const std::string& message = p.Value("message_before_update");
  // Declining here ends the whole run, whereas declining the forced-update message in mayProceed
  // skips just this package.
  if (!message.empty() && !sv.processes.confirm("Обновление", message)) {
    u::Quit(1);
  }
  return true;
}

// False when a declined forced update or a too old host skips the package.
bool mayProceed(Services& sv, const Package& p, bool force) {
  if (force) {
    u::WriteErr("Срочное обновление " + p.id + "\n");
    const std::string& message = p.Value("message_before_force_update");
    if (!message.empty() && !sv.processes.confirm("Обновление", message)) {
      return false;
    }
  }
  const auto [minimal, hasMinimal] = p.GetInt("minimal_fu_version");
  const auto [current, hasCurrent] = sv.state.local.GeFUVersion();
  // A version missing on either side lets the package through. With a minimum of 7, an
  // installation at 5 is skipped and one at 7 proceeds.
  if (hasMinimal && hasCurrent && current < minimal) {
    u::WriteOut("Error: your installation is too old, please update varnix");
    return false;
  }
  return true;
}

}  // namespace

bool SameVersion(const Package& catalogue, const Package& installed) {
  // The count is compared because the loop below looks in one direction: catalogue part a against
  // installed a and b would match there, yet 1 and 2 parts differ.
  if (catalogue.sha1() != installed.sha1() || catalogue.subs.size() != installed.subs.size()) {
    return false;
  }
  for (const PackagePtr& s : catalogue.subs) {
    const Package* old = findPart(installed, s->id);
    if (!old || old->sha1() != s->sha1()) {
      return false;
    }
  }
  return true;
}

bool CheckForceUpdate(const Package& catalogue, const Package* installed) {
  if (!installed) {
    return false;
  }
  const auto [old, oldValid] = installed->GetInt("force_update_version");
  const auto [now, nowValid] = catalogue.GetInt("force_update_version");
  // Both numbers must be present: 3 to 5 forces the update, 5 to 5 does not, and neither does a
  // missing or invalid value.
  return oldValid && nowValid && old < now;
}

std::vector<PartPlan> PlanParts(const Package& p, const Package* installed) {
  std::vector<PartPlan> plan;
  // Parts a, b, c are planned as c, b, a. A part without an installed counterpart keeps a null old
  // and counts as changed; one with an equal digest is unchanged.
  for (auto it = p.subs.rbegin(); it != p.subs.rend(); ++it) {
    PartPlan step{*it, nullptr, false};
    if (installed) {
      for (const PackagePtr& candidate : installed->subs) {
        if (candidate->id == step.part->id) {
          step.old = candidate;
          step.unchanged = candidate->sha1() == step.part->sha1();
          break;
        }
      }
    }
    plan.push_back(step);
  }
  return plan;
}

std::vector<PartPlan> PlanInstall(const Package& p, const Package* installed) {
  const std::string& group = p.Value("replace_group");
  // A group that holds the package itself removes the installed copy: every part is then new.
  return PlanParts(p, !group.empty() && p.id.starts_with(group) ? nullptr : installed);
}

bool installPkg(Services& sv, const PackagePtr& p) {
  if (u::Error e = CheckPackagePaths(*p, sv.state.root)) {
    u::WriteOut("Error: " + e.text() + "\n");  // refused before anything is touched; the batch goes on
    return false;
  }
  const auto found = sv.state.local.packages.find(p->id);
  const PackagePtr installed = found == sv.state.local.packages.end() ? nullptr : found->second;
  if (!announce(sv, *p, installed.get())) {
    return false;
  }
  const bool force = CheckForceUpdate(*p, installed.get());
  if (!mayProceed(sv, *p, force)) {
    return false;
  }
  const std::string& group = p->Value("replace_group");
  const bool firstInstall = !installed;
  const std::vector<PartPlan> plan = PlanInstall(*p, installed.get());
  StagingJournal journal(sv.state);
  PreparedArchives prepared(sv.archives);
  prepareChangedParts(sv, plan, prepared, journal);
  killProcesses(sv, *p);
  if (!group.empty()) {
    replaceGroup(sv, group);
  }
  PartChanges changes(sv.state.root);
  installParts(sv, *p, plan, prepared, changes);
  ExecCmdForKey(*p, sv.state.root, "exec_after_install_end", sv.commands);
  record(sv, p, changes);
  if (p->category() != "root") {
    sv.deferred.Queue(kRenewToolbars);
  }
  u::WriteOut("[OK] " + p->id + " установлен\n");
  if (p->extra.contains("require_install") && firstInstall) {
    installRequired(sv, *p);
  }
  const std::string& script = p->Value("force_update_script");
  if (force && !script.empty()) {
    ExecCommand(p->GetAbsPath(sv.state.root), script, true, true, sv.commands);
    u::Quit(0);
  }
  return true;
}

void InstallBatch(Services& sv, const u::StringList& names) {
  const Repository& main = MainRepo(sv.state);
  std::vector<PackagePtr> found;
  for (const std::string& name : names) {
    const auto it = main.packages.find(name);
    if (it == main.packages.end()) {
      u::Fatal("Error: Package " + name + " not found");
    }
    // Every name is looked up and checked before the first installation, so an unknown third name
    // ends the run with nothing installed. installPkg checks again because required packages do
    // not pass through here.
    if (u::Error e = CheckPackagePaths(*it->second, sv.state.root)) {
      u::Fatal(e.text());
    }
    found.push_back(it->second);
  }
  {
    // Declared before the services that refer to it, so it outlives them; both end with this
    // block.
    FetchAhead ahead(sv.archives, sv.state.sources, ParallelDownloads(sv.state.local));
    Services run = WithArchives(sv, ahead);
    // Planned while the local repository still shows the state before the batch. When a package
    // later announces its own parts, digests already in the plan are not queued twice.
    ahead.expect(PlanArchives(sv.state, found));
    for (const PackagePtr& p : found) {
      installPkg(run, p);
    }
  }  // archives fetched for packages that were skipped go before the host is told
  sv.deferred.Do(sv.state.root, sv.runner);
}

}  // namespace pkgman
