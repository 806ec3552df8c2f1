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

 protected:
  Output() = default;
  Output(const Output&) = default;
  Output& operator=(const Output&) = default;
  ~Output() = default;
};

// The console, as WriteOut and WriteErr write it: for the main thread's work.
Output& Console();

// What a piece of work wrote on both streams, in order, kept to be written later.
class Transcript final : public Output {
 public:
  void write(bool toErr, std::string_view utf8) override { add(toErr, utf8); }
  void add(bool toErr, std::string_view text);
  // Writes everything to `to` in the order it came. A transcript nobody
  // replays (work done ahead whose turn never came) is never written.
  void replay(Output& to = Console()) const;
  bool empty() const { return pieces_.empty(); }
  // (error stream, text), neighbours on one stream joined.
  const std::vector<std::pair<bool, std::string>>& pieces() const { return pieces_; }

 private:
  std::vector<std::pair<bool, std::string>> pieces_;
};

}  // namespace u
