#include "qvpm/u/console.h"

namespace u {
namespace {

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

void Transcript::replay(Output& to) const {
  for (const auto& [toErr, text] : pieces_) {
    to.write(toErr, text);
  }
}

void WriteOut(std::string_view utf8) { WriteStream(false, utf8); }

void WriteErr(std::string_view utf8) { WriteStream(true, utf8); }

}  // namespace u
