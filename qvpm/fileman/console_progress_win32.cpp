#include <windows.h>

#include "qvpm/fileman/console_progress.h"

namespace fileman {

bool OutputIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace fileman
