#include "qvpm/u/errors.h"

#include "qvpm/u/quit.h"

namespace u {

void Fatal(std::string_view message) {
  WriteOut("Error: " + std::string(message) + "\n");
  Quit(1);  // the fatal line is the last thing the user sees; nothing else runs
}

void Check(const Error& error, std::string_view message) {
  if (!error) {
    return;
  }
  WriteOut("Error:  " + std::string(message) + " " + error.text() + "\n");
  Quit(1);
}

void Warn(const Error& error, std::string_view message) {
  if (!error) {
    return;
  }
  WriteOut("Warning: " + std::string(message) + " " + error.text() + "\n");
}

}  // namespace u
