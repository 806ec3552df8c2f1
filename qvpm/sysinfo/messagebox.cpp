/*
 * Asks through MessageBoxOkCancel and returns to its caller only on OK.
 */
#include "qvpm/sysinfo/messagebox.h"

#include "qvpm/u/quit.h"

namespace sysinfo {

void MessageBoxOkOrExit(const std::string& caption, const std::string& text) {
  if (!MessageBoxOkCancel(caption, text)) {
    u::Quit(1);
  }
}

}  // namespace sysinfo
