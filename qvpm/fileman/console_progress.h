// How much of an archive has arrived, beside its progress dots, for a person
// watching a console: drawn after each dot and moved back over (backspaces),
// so that the next dot lands where it began and the line ends as the dots
// alone would leave it. Output that goes anywhere else (a front end reading a
// pipe, a file) gets nothing of it: there the dots are all.
#pragma once
#include <cstdint>
#include <string>

#include "qvpm/u/console.h"

namespace fileman {

// Whether standard output is a console (a terminal natively).
bool OutputIsConsole();

// "<arrived> of <whole> MiB (<percent>%)" with one decimal, e.g.
// "1.5 of 6.0 MiB (25%)".
std::string ArrivedText(std::uint64_t arrived, std::uint64_t whole);

class ConsoleProgress {
 public:
  // Draws on `out`, and nothing unless `whole` is known and `console` says a
  // person watches it.
  ConsoleProgress(std::uint64_t whole, bool console, u::Output& out);
  ~ConsoleProgress() { clear(); }
  ConsoleProgress(const ConsoleProgress&) = delete;
  ConsoleProgress& operator=(const ConsoleProgress&) = delete;

  // After a dot: `arrived` bytes of the file are in.
  void show(std::uint64_t arrived);
  // Blanks what was drawn, leaving the cursor after the last dot.
  void clear();

 private:
  std::uint64_t whole_;
  bool on_;
  u::Output& out_;
  std::size_t drawn_ = 0;  // the widest text drawn
};

}  // namespace fileman
