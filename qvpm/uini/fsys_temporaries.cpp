// The names of the atomic writer's temporary files, and removing those a run
// that was ended during a write left behind.
#include <string>
#include <vector>

#include "qvpm/u/disk.h"
#include "qvpm/uini/fsys.h"

namespace uini::fsys {
namespace {

constexpr std::string_view kMarker = ".tmp";

bool allDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string TemporaryNameFor(const std::string& path, unsigned long pid, unsigned counter) {
  return path + std::string(kMarker) + std::to_string(pid) + "_" + std::to_string(counter);
}

// The marker is sought from the right because the path itself may hold one: in "a.tmp.tmp12_3" the
// last ".tmp" leaves "12_3", which splits into "12" and "3". A name that starts with its last
// marker is refused, and so is "a.tmp1_2_3": the split is at the first underscore, and "2_3" is
// not all digits.
bool IsAtomicTemporary(std::string_view fileName) {
  const size_t marker = fileName.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) {
    return false;
  }
  const std::string_view numbers = fileName.substr(marker + kMarker.size());
  const size_t underscore = numbers.find('_');
  return underscore != std::string_view::npos && allDigits(numbers.substr(0, underscore)) &&
         allDigits(numbers.substr(underscore + 1));
}

int RemoveLeftoverTemporaries(const std::string& folder) {
  const u::NativePath native = u::HostPath(folder).native();
  std::vector<std::string> names;
  if (u::disk::ListDir(native, names)) {
    return 0;
  }
  int removed = 0;
  for (const std::string& name : names) {
    u::disk::Kind kind = u::disk::Kind::Missing;
    // The name is tested first, so a file of another form is neither examined nor deleted; a
    // folder with a matching name stays.
    if (IsAtomicTemporary(name) && !u::disk::Examine(native / name, kind) && kind == u::disk::Kind::File &&
        !u::disk::RemoveFile(native / name)) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace uini::fsys
