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

StagingJournal::StagingJournal(const State& state) : path_(StagingJournalPath(state)), atQuit_([this] { clear(); }) {}

StagingJournal::~StagingJournal() { clear(); }

void StagingJournal::clear() {
  if (written_) {
    uini::fsys::RemoveQuiet(path_);
    written_ = false;
  }
}

u::Error StagingJournal::note(const u::StringList& folders) {
  u::StringList lines = readJournal(path_);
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
  written_ = true;  // a failed write may have left one too
  return uini::fsys::WriteAtomic(path_, text);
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
