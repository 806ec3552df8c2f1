#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "qvpm/sysinfo/messagebox.h"

namespace sysinfo {

// The box as a question on the controlling terminal. No terminal means nobody
// can answer, which counts as Cancel.
bool MessageBoxOkCancel(const std::string& caption, const std::string& text) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) {
    return false;
  }
  const std::string question = "\n[" + caption + "]\n" + text + "\nOK? (y = OK, anything else = Cancel): ";
  bool ok = ::write(tty, question.data(), question.size()) == static_cast<ssize_t>(question.size());
  char answer[64] = {};
  const ssize_t n = ok ? ::read(tty, answer, sizeof answer - 1) : -1;
  ::close(tty);
  return n > 0 && (answer[0] == 'y' || answer[0] == 'Y');
}

}  // namespace sysinfo
