#include "qvpm/pkgman/leftovers.h"

#include <algorithm>

#include "qvpm/fileman/staging.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

u::StringList readJournal(const std::string& path) {
  std::string text;
  if (uini::fsys::ReadWhole(path, text).openError) {
    return {};
  }
  u::StringList lines;
  for (const std::string& line : u::Split(text, "\n")) {
    if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace

std::string StagingJournalPath(const State& state) { return uini::winpath::Join({state.userDir, "qvpm.staging"}); }

u::Error NoteStagingFolders(const State& state, const u::StringList& folders) {
  const std::string path = StagingJournalPath(state);
  u::StringList lines = readJournal(path);
  bool added = false;
  for (const std::string& folder : folders) {
    if (std::find(lines.begin(), lines.end(), folder) == lines.end()) {
      lines.push_back(folder);
      added = true;
    }
  }
  if (!added) {
    return {};
  }
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return uini::fsys::WriteAtomic(path, text);
}

void ClearLeftoverStaging(const State& state) {
  const std::string path = StagingJournalPath(state);
  const u::StringList folders = readJournal(path);
  for (const std::string& folder : folders) {
    fileman::ClearStaging(folder);
  }
  if (!folders.empty()) {
    uini::fsys::RemoveQuiet(path);
  }
}

}  // namespace pkgman
