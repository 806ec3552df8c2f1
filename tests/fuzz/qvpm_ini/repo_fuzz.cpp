// The repository loader: any file loads, writes, dumps and reloads to the same
// written form without crashing; the listings' scan of it shows what the
// loaded packages show.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qvpm/pkgman/listing_scan.h"
#include "qvpm/pkgman/repo.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Loading ends the process for a nameless section or a malformed file; the
// fuzzer looks at the rest.
bool loadable(const pkgman::RepoParse& parsed) { return parsed.complete && !parsed.nameless; }

void touchPaths(const pkgman::Package& p) {
  const auto exe = p.extra.find("exe");
  p.GetSize();
  p.GetTooltip();
  p.GetBar();
  p.GetRelPath();
  p.GetAbsPath("C:\\Varnix\\");
  p.GetInt("force_update_version");
  if (exe == p.extra.end() || !exe->second.empty()) {
    p.GetVXPathExe();
    p.GetVXPath();
    p.GetIconVXPath();
    p.PrintLong();
  }
}

// A package's parts: after itself, each once, in order of their names, each
// with the parent's category, and an empty type or name only where the
// parent's is empty too (an empty own value takes the parent's).
void checkParts(const pkgman::PackagePtr& package) {
  require(!package->subs.empty() && package->subs[0].get() == package.get());
  for (std::size_t i = 1; i < package->subs.size(); ++i) {
    const pkgman::Package& part = *package->subs[i];
    require(part.parent() == package.get());
    require(i == 1 || package->subs[i - 1]->id < part.id);
    require(part.extra.contains("category") && part.ValueView("category") == package->ValueView("category"));
    require(!part.ValueView("type").empty() || package->ValueView("type").empty());
    require(!part.ValueView("name").empty() || package->ValueView("name").empty());
  }
}

// The scan keeps what the loaded packages hold, for every package or for the
// one asked alone, and warns of the same orphan parts as the load.
void checkScan(std::string_view bytes, const pkgman::Repository& repo, const u::Transcript& loadWarnings,
               std::string_view only) {
  const std::vector<std::string_view> keys = {"name", "description", "sha1", "description_long"};
  u::Transcript warnings;
  pkgman::RepoReadStatus status;
  const pkgman::CatalogueScan scan = pkgman::CatalogueScan::FromBytes(bytes, keys, only, warnings, status);
  require(!status.error && status.malformed.empty() && !status.nameless);
  require(warnings.pieces() == loadWarnings.pieces());
  require(scan.count() == repo.packages.size());
  std::size_t n = 0;
  for (const auto& [id, package] : repo.packages) {
    require(scan.id(n) == id && scan.find(id) == n);
    require(scan.size(n) == package->GetSize());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      require(scan.value(n, k) == (only.empty() || id == only ? package->ValueView(keys[k]) : ""));
    }
    ++n;
  }
  require(scan.find("\n") == scan.count() || repo.packages.contains("\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string malformed;
  u::Transcript warnings;
  pkgman::RepoParse parsed = pkgman::RepoFromBytes(bytes, "r", u::Error(), &malformed, &warnings);
  if (!loadable(parsed)) {
    return 0;
  }
  pkgman::Repository& repo = parsed.repo;
  checkScan(bytes, repo, warnings, "");
  if (!repo.packages.empty()) {
    checkScan(bytes, repo, warnings, repo.packages.rbegin()->first);
  }
  for (const auto& [id, package] : repo.packages) {
    checkParts(package);
    for (const auto& part : package->subs) {
      touchPaths(*part);
    }
  }
  uini::StringSink dump;
  repo.Dump(dump);
  repo.GeFUVersion();
  repo.AddNewSources(repo.GetSources(), true);
  uini::StringSink first;
  if (repo.WriteStream(first)) {
    return 0;  // a value that would not read back is refused, never written
  }
  pkgman::RepoParse again = pkgman::RepoFromBytes(first.text(), "r", u::Error(), &malformed);
  require(loadable(again) || repo.packages.empty());
  if (repo.packages.empty() && repo.categories.empty()) {
    require(first.text().empty());
    return 0;
  }
  uini::StringSink second;
  require(!again.repo.WriteStream(second));
  require(second.text() == first.text());
  return 0;
}
