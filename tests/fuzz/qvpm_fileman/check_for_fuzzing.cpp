// The fuzz targets' check: throws instead of ending the process; the target
// catches it. Linked ahead of the library, so the library's check is not used.
#include <stdexcept>
#include <string>

#include "qvpm/fileman/check.h"

namespace fileman {

void check(const u::Error& error, std::string_view checkMessage) {
  if (error) {
    throw std::runtime_error(std::string(checkMessage));
  }
}

}  // namespace fileman
