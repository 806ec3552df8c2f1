#include "qvpm/fileman/check.h"

#include <cstdlib>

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
  std::_Exit(1);
}

}  // namespace fileman
