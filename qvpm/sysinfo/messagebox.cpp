#include "qvpm/sysinfo/messagebox.h"

#include <cstdlib>

namespace sysinfo {

void MessageBoxOkOrExit(const std::string& caption, const std::string& text) {
  if (!MessageBoxOkCancel(caption, text)) {
    std::_Exit(1);
  }
}

}  // namespace sysinfo
