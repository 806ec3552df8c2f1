/*
 * Sends the bytes to the chosen stream's descriptor, continuing after short writes and interrupted
 * calls, and drops the rest on another error or a zero result.
 */
#include <unistd.h>

#include <cerrno>

#include "qvpm/u/console.h"

namespace u {
namespace {

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void WriteStream(bool toErr, std::string_view utf8) { writeAll(toErr ? STDERR_FILENO : STDOUT_FILENO, utf8); }

}  // namespace u
