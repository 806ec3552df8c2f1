#include "qvpm/pkgman/selfupdate.h"

#include "qvpm/fileman/pkgunpack.h"
#include "qvpm/u/disk.h"
#include "qvpm/u/files.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

constexpr int kDeleteAttempts = 20;
// The new program beside the old one before it is renamed over it.
constexpr char kStagedSuffix[] = ".new";

std::string sideDir(const State& state) { return uini::winpath::Join({state.exeDir, kSideDirName}); }

const PackagePtr& qvpmPackage(const State& state, const char* missing) {
  const auto it = state.main->packages.find("_qvpm");
  if (it == state.main->packages.end()) {
    u::Fatal(missing);
  }
  return it->second;
}

}  // namespace

bool RunsFromSideDir(const std::string& ownExe) {
  const std::string dir = uini::winpath::Dir(uini::fsys::FromNativePath(ownExe));
  return uini::winpath::Base(dir) == kSideDirName;
}

void FirstStageSU(State& state, const std::string& ownExe, vxutils::ProcessRunner& runner) {
  u::WriteOut("Самообновление...\n");
  const std::string side = sideDir(state);
  u::Check(uini::fsys::MakeDirs(side), "");
  const PackagePtr& p = qvpmPackage(state, "Не найден пакет _qvpm");
  const fileman::UnzipResult result =
      fileman::DownloadAndUnpack(p->sha1(), p->Value("sha256"), uini::fsys::NativePath(side), state.sources, true);
  u::Check(result.error, "download selfupdate");
  const std::string next = uini::fsys::NativePath(uini::winpath::Join({side, "qvpm.exe"}));
  u::Check(runner.startDetached(next, {"selfupdate", ownExe}), "can't start selfupdate");
}

// The new program is copied beside the old one first and then renamed over it
// in one step, retried while the old program still runs (Windows refuses to
// replace a running program): a kill at any moment leaves the old program or
// the new one in place, never none.
void SecondStageSU(const u::StringList& argv, const std::string& ownExe, vxutils::ProcessRunner& runner) {
  u::WriteErr("second stage\n");
  if (argv.size() < 3 || argv[2].empty()) {
    return;  // no target: nothing to replace
  }
  const std::string& target = argv[2];
  const std::string staged = target + kStagedSuffix;
  u::Check(u::CopyFile(ownExe, staged), "copy failed");
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    u::Delay(250);
    if (!u::ReplaceFile(staged, target)) {
      u::Delay(250);
      (void)runner.startDetached(target, {"selfupdate", "clean"});
      return;
    }
  }
  (void)u::disk::RemoveFile(u::NativePath(staged));  // the failure is the one said below
  u::WriteErr("faied\n");
}

void ThridStageSU(State& state) {
  u::WriteErr("selfupdate clean\n");
  // The second stage may still be ending and holding its program: a few tries
  // before giving up, so that a slow exit does not fail the whole update.
  const u::NativePath side = u::HostPath(sideDir(state)).native();
  u::Error removed;
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    u::Delay(250);
    removed = u::disk::RemoveTree(side);
    if (!removed) {
      break;
    }
  }
  u::Check(removed, "selfupdate clean error");
  const PackagePtr& p = qvpmPackage(state, "selfupdate pkg not found");
  state.local.packages.insert_or_assign(p->id, p);
  (void)state.local.Write();
}

}  // namespace pkgman
