// What killed runs leave behind: staging and set-aside folders inside package
// folders. Before a run stages into a folder it notes the folder in a journal
// in the tree's user folder; the next run (holding the tree's lock, so no
// other run of the tree is alive) clears the marked folders the journal names.
// Only folders that carry qvpm's mark are removed, and only these journal
// lines are read: other files in the user folder are never touched.
#pragma once
#include "qvpm/pkgman/state.h"
#include "qvpm/u/quit.h"

namespace pkgman {

// The journal: "<user>\qvpm.staging", one native folder path a line.
std::string StagingJournalPath(const State& state);

// The journal of one install: folders are added before anything is staged
// there; when the install ends (also through Quit), after its staged and
// set-aside folders are gone, the journal goes too. Made before the install's
// staged archives, so that it is cleared after them.
class StagingJournal {
 public:
  explicit StagingJournal(const State& state);
  ~StagingJournal();
  StagingJournal(const StagingJournal&) = delete;
  StagingJournal& operator=(const StagingJournal&) = delete;

  // Adds the folders (written atomically). Error: the write's.
  [[nodiscard]] u::Error note(const u::StringList& folders);

 private:
  void clear();

  std::string path_;
  bool written_ = false;
  u::ExitCleanup atQuit_;
};

// Removes the marked leftovers in every folder the journal names, then the
// journal itself. Failures are left for a later run.
void ClearLeftoverStaging(const State& state);

}  // namespace pkgman
