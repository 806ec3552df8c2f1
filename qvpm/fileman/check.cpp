#include "qvpm/fileman/check.h"

#include "qvpm/u/quit.h"

namespace fileman {

void check(const u::Error& error, std::string_view checkMessage) {
  if (!error) {
    return;
  }
  u::Debug("check:", error);
  u::WriteOut(std::string(checkMessage) + "\n");
  u::Quit(1);
}

}  // namespace fileman
