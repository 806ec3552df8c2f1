#include "qvpm/fileman/console_progress.h"

#include <algorithm>
#include <cstdio>

#include "qvpm/u/console.h"

namespace fileman {

std::string ArrivedText(std::uint64_t arrived, std::uint64_t whole) {
  constexpr double kMiB = 1024.0 * 1024.0;
  const std::uint64_t percent = whole == 0 ? 100 : std::min<std::uint64_t>(arrived, whole) * 100 / whole;
  char text[96];
  std::snprintf(text, sizeof text, "%.1f of %.1f MiB (%u%%)", static_cast<double>(arrived) / kMiB,
                static_cast<double>(whole) / kMiB, static_cast<unsigned>(percent));
  return text;
}

ConsoleProgress::ConsoleProgress(std::uint64_t whole, bool console, u::Output& out)
    : whole_(whole), on_(console && whole > 0), out_(out) {}

void ConsoleProgress::show(std::uint64_t arrived) {
  if (!on_) {
    return;
  }
  // The blank before the text is where the next dot goes.
  std::string text = " " + ArrivedText(arrived, whole_);
  drawn_ = std::max(drawn_, text.size());
  text.resize(drawn_, ' ');  // covers a longer text drawn before
  const std::size_t width = text.size();
  out_.write(false, text + std::string(width, '\b'));
}

void ConsoleProgress::clear() {
  if (drawn_ == 0) {
    return;
  }
  out_.write(false, std::string(drawn_, ' ') + std::string(drawn_, '\b'));
  drawn_ = 0;
}

}  // namespace fileman
