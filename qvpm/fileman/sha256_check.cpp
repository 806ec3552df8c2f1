/*
 * Compares a computed digest with an optional expected one, treating an empty expectation as
 * nothing to check.
 */
#include "qvpm/fileman/sha256_check.h"

namespace fileman {

u::Error CheckSha256(const std::string& actual, const std::string& expected) {
  if (expected.empty()) {
    return {};
  }
  if (actual.empty() || actual != expected) {
    return u::Error("не сопадает хэш!");
  }
  return {};
}

}  // namespace fileman
