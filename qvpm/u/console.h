// Output of the package manager's text lines. On a Windows console the UTF-8 text
// is shown with WriteConsoleW; redirected (the front end reads a pipe) it goes out
// as UTF-8 bytes. Errors in writing are ignored.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qvpm/u/quit.h"

namespace u {

void WriteOut(std::string_view utf8);
void WriteErr(std::string_view utf8);

// The platform's write of one stream, bypassing any recording.
void WriteStream(bool toErr, std::string_view utf8);

// Where a piece of work's lines go: the console, or a transcript that holds
// them for later. Work done on a thread of its own is handed a transcript.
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
  // Writes everything out in the order it came.
  void replay() const;
  bool empty() const { return pieces_.empty(); }
  // (error stream, text), neighbours on one stream joined.
  const std::vector<std::pair<bool, std::string>>& pieces() const { return pieces_; }

 private:
  std::vector<std::pair<bool, std::string>> pieces_;
};

// While one lives, WriteOut and WriteErr of its thread go into its transcript
// instead of the streams. Work done ahead of its turn (an archive fetched before
// older files are removed) thus shows its output when its turn comes. Recordings
// nest: the inner one records, the outer one gets nothing of it. When the
// process quits on the way, what was recorded is written out first, unless it
// is dropped: a recording on a thread of its own (work done ahead whose turn
// never comes) neither registers with the exit nor is written out then.
class OutputRecording {
 public:
  enum class AtQuit { kReplay, kDrop };
  explicit OutputRecording(AtQuit atQuit = AtQuit::kReplay);
  ~OutputRecording();
  OutputRecording(const OutputRecording&) = delete;
  OutputRecording& operator=(const OutputRecording&) = delete;
  Transcript take() { return std::exchange(transcript_, {}); }

 private:
  friend void WriteOut(std::string_view);
  friend void WriteErr(std::string_view);
  void stop();

  Transcript transcript_;
  OutputRecording* outer_;
  bool active_ = true;
  std::optional<ExitCleanup> flushAtQuit_;
};

}  // namespace u
