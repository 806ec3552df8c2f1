// The fuzz targets' check: throws instead of ending the process; the target
// catches it. Linked ahead of the library, so the library's check is not used.
#include <stdexcept>

#include "qvpm/fileman/check.h"

namespace fileman {

std::string& checkMessage() {
  static std::string message = "Fatal error";
  return message;
}

void check(const u::Error& error) {
  if (error) {
    throw std::runtime_error(checkMessage());
  }
}

}  // namespace fileman
