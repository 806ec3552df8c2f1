#include "qvpm/u/console.h"

#include <atomic>

namespace u {
namespace {

class ConsoleOutput final : public Output {
 public:
  void write(bool toErr, std::string_view utf8) override { toErr ? WriteErr(utf8) : WriteOut(utf8); }
  void debug(std::string_view line) override {
    if (takesDebug()) {
      WriteErr(line);
    }
  }
  bool takesDebug() const override { return level_.load(std::memory_order_relaxed) >= 2; }
  int setLevel(int level) { return level_.exchange(level); }

 private:
  // Set on the main thread at start-up; atomic since workers' lines are
  // replayed there but a test may set it while another thread runs.
  std::atomic<int> level_{0};
};

ConsoleOutput& TheConsole() {
  static ConsoleOutput console;
  return console;
}

}  // namespace

Output& Console() { return TheConsole(); }

int SetConsoleDebugLevel(int level) { return TheConsole().setLevel(level); }

void Transcript::add(Piece::Kind kind, std::string_view text) {
  if (!pieces_.empty() && pieces_.back().kind == kind) {
    pieces_.back().text += text;  // the dots of a download stay one piece
    return;
  }
  pieces_.push_back(Piece{kind, std::string(text)});
}

void Transcript::replay(Output& to) const {
  for (const Piece& piece : pieces_) {
    if (piece.kind == Piece::kDebug) {
      to.debug(piece.text);
    } else {
      to.write(piece.kind == Piece::kErr, piece.text);
    }
  }
}

std::vector<std::pair<bool, std::string>> Transcript::pieces() const {
  std::vector<std::pair<bool, std::string>> joined;
  for (const Piece& piece : pieces_) {
    const bool toErr = piece.kind != Piece::kOut;
    if (!joined.empty() && joined.back().first == toErr) {
      joined.back().second += piece.text;
    } else {
      joined.emplace_back(toErr, piece.text);
    }
  }
  return joined;
}

void WriteOut(std::string_view utf8) { WriteStream(false, utf8); }

void WriteErr(std::string_view utf8) { WriteStream(true, utf8); }

}  // namespace u
