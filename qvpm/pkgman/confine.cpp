/*
 * Refuses packages whose folder, program or kill path would end up outside the host's folder.
 * CheckPackagePaths hands each part to checkPart, which first looks for odd elements in the raw
 * texts and then tests the built paths with StaysBelow, a comparison of cleaned strings. The first
 * failure is returned as an error naming the path.
 */
#include "qvpm/pkgman/confine.h"

#include "qvpm/u/utils.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

using uini::winpath::Clean;
using uini::winpath::Join;

// "...", ". ", ".. " and the like: Windows drops trailing dots and blanks.
bool dotsAndBlanksOnly(std::string_view element) {
  return element != "." && element != ".." && !element.empty() &&
         element.find_first_not_of(". ") == std::string_view::npos;
}

bool hasDubiousElement(std::string_view text) {
  size_t start = 0;
  // Runs one step past the end so that the last element, which no separator follows, is tested
  // too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\\' || text[i] == '/') {
      if (dotsAndBlanksOnly(text.substr(start, i - start))) {
        return true;
      }
      start = i + 1;
    }
  }
  return false;
}

u::Error leaves(const Package& s, const std::string& path) {
  return u::Error("package " + s.id + ": path leaves the host's folder: " + path);
}

// The raw texts the part's paths are made of.
bool dubiousKeys(const Package& s) {
  for (const char* key : {"category", "path", "exe", "kill_path"}) {
    if (hasDubiousElement(s.Value(key))) {
      return true;
    }
  }
  return hasDubiousElement(s.id);
}

u::Error checkPart(const Package& s, const std::string& root) {
  const std::string folder = s.GetAbsPath(root);
  // Only a part of type "root" may use the host's folder itself.
  if (dubiousKeys(s) || !StaysBelow(root, folder, s.ptype() == "root")) {
    return leaves(s, folder);
  }
  // "exe" present but empty ends the run where the program is needed, as before.
  const auto exe = s.extra.find("exe");
  if (exe == s.extra.end() || !exe->second.empty()) {
    const std::string file = s.GetExe();
    // Only the text before the first comma is the program: "a.exe,b" gives "a.exe". Without a
    // comma the whole text is used.
    const std::string program = Join({folder, file.substr(0, file.find(','))});
    if (!StaysBelow(root, program, false)) {
      return leaves(s, program);
    }
  }
  if (s.extra.contains("kill_path")) {
    const std::string kill = s.GetRelToAbPath(root, s.Value("kill_path"));
    if (!StaysBelow(root, kill, false)) {
      return leaves(s, kill);
    }
  }
  return {};
}

}  // namespace

bool StaysBelow(std::string_view folder, std::string_view path, bool orEqual) {
  std::string base = Clean(folder);
  const std::string cleaned = Clean(path);
  if (cleaned == base) {
    return orEqual;
  }
  // The closing separator keeps "C:\hostile" from passing as below "C:\host".
  if (!base.ends_with('\\')) {
    base += '\\';
  }
  // A relative base can itself be "..", and then "..\..\x" starts with it yet lies above it; the
  // last two tests refuse that.
  return cleaned.size() > base.size() && cleaned.starts_with(base) && !cleaned.starts_with(base + "..\\") &&
         cleaned != base + "..";
}

u::Error CheckPackagePaths(const Package& p, const std::string& root) {
  for (const PackagePtr& s : p.subs) {
    if (u::Error e = checkPart(*s, root)) {
      return e;
    }
  }
  // A package with subs is judged by them alone; its own paths are checked only when it has none.
  return p.subs.empty() ? checkPart(p, root) : u::Error();
}

}  // namespace pkgman
