// The repository loader: any file loads, writes, dumps and reloads to the same
// written form without crashing.
#include <cstdint>
#include <cstdlib>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string malformed;
  pkgman::RepoParse parsed = pkgman::RepoFromBytes(bytes, "r", u::Error(), &malformed);
  if (!loadable(parsed)) {
    return 0;
  }
  pkgman::Repository& repo = parsed.repo;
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
