/*
 * Ends the process on an error, printing whichever message was stored last; the error itself goes
 * to u::Debug.
 */
#include "qvpm/fileman/check.h"

#include "qvpm/u/quit.h"

namespace fileman {

std::string& checkMessage() {
  static std::string message = "Fatal error";
  return message;
}

void check(const u::Error& error) {
  if (!error) {
    return;
  }
  u::Debug("check:", error);
  u::WriteOut(checkMessage() + "\n");
  u::Quit(1);
}

}  // namespace fileman
