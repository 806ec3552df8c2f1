#include <unistd.h>

#include "qvpm/fileman/console_progress.h"

namespace fileman {

bool OutputIsConsole() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace fileman
