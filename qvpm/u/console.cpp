#include "qvpm/u/console.h"

namespace u {
namespace {

thread_local OutputRecording* recording = nullptr;

class ConsoleOutput final : public Output {
 public:
  void write(bool toErr, std::string_view utf8) override { toErr ? WriteErr(utf8) : WriteOut(utf8); }
};

}  // namespace

Output& Console() {
  static ConsoleOutput console;
  return console;
}

void Transcript::add(bool toErr, std::string_view text) {
  if (!pieces_.empty() && pieces_.back().first == toErr) {
    pieces_.back().second += text;  // the dots of a download stay one piece
    return;
  }
  pieces_.emplace_back(toErr, std::string(text));
}

void Transcript::replay() const {
  for (const auto& [toErr, text] : pieces_) {
    toErr ? WriteErr(text) : WriteOut(text);
  }
}

OutputRecording::OutputRecording(AtQuit atQuit) : outer_(recording) {
  if (atQuit == AtQuit::kReplay) {
    flushAtQuit_.emplace([this] {
      stop();
      take().replay();
    });
  }
  recording = this;
}

OutputRecording::~OutputRecording() { stop(); }

void OutputRecording::stop() {
  if (active_) {
    recording = outer_;
    active_ = false;
  }
}

void WriteOut(std::string_view utf8) {
  if (recording) {
    recording->transcript_.add(false, utf8);
    return;
  }
  WriteStream(false, utf8);
}

void WriteErr(std::string_view utf8) {
  if (recording) {
    recording->transcript_.add(true, utf8);
    return;
  }
  WriteStream(true, utf8);
}

}  // namespace u
