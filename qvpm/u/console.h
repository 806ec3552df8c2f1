// Output of the package manager's text lines. On a Windows console the UTF-8 text
// is shown with WriteConsoleW; redirected (the front end reads a pipe) it goes out
// as UTF-8 bytes. Errors in writing are ignored.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace u {

void WriteOut(std::string_view utf8);
void WriteErr(std::string_view utf8);

// The platform's write of one stream (WriteOut and WriteErr are its two).
void WriteStream(bool toErr, std::string_view utf8);

// Where a piece of work's lines go: the console, or a transcript that holds
// them for later. Work done on a thread of its own is handed a transcript and
// writes only there: WriteOut and WriteErr are the console's, for the main thread.
class Output {
 public:
  virtual void write(bool toErr, std::string_view utf8) = 0;
  // A diagnostic line (DebugTo). Only the console knows the run's debug level
  // and shows the line when it is 2 or more; a transcript keeps it for the
  // output it is replayed to, so work handed a transcript never asks for the level.
  virtual void debug(std::string_view line) = 0;
  // False when debug() would drop the line: DebugTo need not build it.
  virtual bool takesDebug() const = 0;

 protected:
  Output() = default;
  Output(const Output&) = default;
  Output& operator=(const Output&) = default;
  ~Output() = default;
};

// The console, as WriteOut and WriteErr write it: for the main thread's work.
Output& Console();

// The run's debug level, given to the console once at start-up from the run's
// state (0, 2 in developer mode, 3 with a trailing "-debug"). Returns the level
// it replaces, for tests that set one for a while.
int SetConsoleDebugLevel(int level);

// What a piece of work wrote on both streams, in order, kept to be written later.
class Transcript final : public Output {
 public:
  void write(bool toErr, std::string_view utf8) override { add(Piece::Kind(toErr), utf8); }
  void debug(std::string_view line) override { add(Piece::kDebug, line); }
  bool takesDebug() const override { return true; }
  // Writes everything to `to` in the order it came, debug lines through its
  // debug(). A transcript nobody replays (work done ahead whose turn never
  // came) is never written.
  void replay(Output& to) const;
  bool empty() const { return pieces_.empty(); }
  // (error stream, text) in order, neighbours on one stream joined; a debug
  // line is a piece of the error stream, where it shows when it is shown.
  std::vector<std::pair<bool, std::string>> pieces() const;

 private:
  struct Piece {
    enum Kind { kOut, kErr, kDebug } kind;
    std::string text;
  };
  void add(Piece::Kind kind, std::string_view text);
  std::vector<Piece> pieces_;
};

}  // namespace u
