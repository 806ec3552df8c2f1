// The names of the atomic writer's temporary files, and removing those a run
// that was ended during a write left behind.
#include <filesystem>
#include <string>

#include "qvpm/uini/fsys.h"

namespace uini::fsys {
namespace {

constexpr std::string_view kMarker = ".tmp";

// Empty text is refused, so a name ending in ".tmp_" does not count as a temporary.
bool allDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Going through u8string marks the bytes as UTF-8; a plain string would be read in the platform's
// narrow encoding.
std::filesystem::path fromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

std::string TemporaryNameFor(const std::string& path, unsigned long pid, unsigned counter) {
  return path + std::string(kMarker) + std::to_string(pid) + "_" + std::to_string(counter);
}

bool IsAtomicTemporary(std::string_view fileName) {
  // The last marker counts, since the target's own name may contain ".tmp". A marker at 0 has no
  // target name before it.
  const size_t marker = fileName.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) {
    return false;
  }
  const std::string_view numbers = fileName.substr(marker + kMarker.size());
  const size_t underscore = numbers.find('_');
  // "list.ini.tmp412_0" leaves "412_0", which splits into "412" and "0". "1_2_3" fails, as "2_3"
  // is not all digits.
  return underscore != std::string_view::npos && allDigits(numbers.substr(0, underscore)) &&
         allDigits(numbers.substr(underscore + 1));
}

int RemoveLeftoverTemporaries(const std::string& folder) {
  int removed = 0;
  std::error_code ec;
  std::filesystem::directory_iterator it(fromUtf8(NativePath(folder)), ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::u8string name = it->path().filename().u8string();
    std::error_code kindError;
    if (!IsAtomicTemporary(std::string(name.begin(), name.end())) || !it->is_regular_file(kindError)) {
      continue;
    }
    // Kept apart from ec, which controls the loop: one file that cannot be deleted must not end
    // the scan.
    std::error_code removeError;
    if (std::filesystem::remove(it->path(), removeError)) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace uini::fsys
