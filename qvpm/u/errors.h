// Error values and the package manager's reporting lines.
//
// Fatal and Check end the process with exit code 1 after one "Error: " line on
// standard output; Warn prints one "Warning: " line and returns; Debug prints to
// the error stream only at the run's debug level 2 or more (SetConsoleDebugLevel).
#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "qvpm/u/console.h"

namespace u {

// An operation's outcome: no error (default) or one with its text.
class [[nodiscard]] Error {
 public:
  Error() = default;
  explicit Error(std::string text) : failed_(true), text_(std::move(text)) {}

  explicit operator bool() const { return failed_; }
  const std::string& text() const { return text_; }

 private:
  bool failed_ = false;
  std::string text_;
};

[[noreturn]] void Fatal(std::string_view message);
void Check(const Error& error, std::string_view message);
void Warn(const Error& error, std::string_view message);

namespace detail {
inline void appendDebugValue(std::string& line, std::string_view v) { line += v; }
inline void appendDebugValue(std::string& line, const Error& e) { line += e.text(); }
template <std::integral T>
void appendDebugValue(std::string& line, T v) {
  line += std::to_string(v);
}
}  // namespace detail

// Each value in its plain form followed by one blank, then a newline, as a
// debug line of `out` (work on a thread of its own is handed its transcript).
template <typename... Values>
void DebugTo(Output& out, const Values&... values) {
  if (!out.takesDebug()) {
    return;
  }
  std::string line;
  ((detail::appendDebugValue(line, values), line += ' '), ...);
  line += '\n';
  out.debug(line);
}

// DebugTo the console.
template <typename... Values>
void Debug(const Values&... values) {
  DebugTo(Console(), values...);
}

}  // namespace u
