// The zip reader over arbitrary bytes: directory, every entry read to its end,
// and the target path of every name, which must stay inside the destination
// whenever it is accepted (no "..", no element Windows would shorten to one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "qvpm/fileman/zip_reader.h"
#include "qvpm/fileman/zipdir.h"

namespace {

constexpr std::string_view kDestination = "dest";

bool separator(char c) { return c == '/' || c == '\\'; }

// Every element after the destination is a real name: not empty, not "." or
// "..", not made of dots and blanks only, and without a drive colon.
void requireInside(const std::string& target) {
  if (target == kDestination) {
    return;
  }
  if (!target.starts_with(kDestination) || !separator(target[kDestination.size()])) {
    std::abort();
  }
  const std::string_view rest = std::string_view(target).substr(kDestination.size() + 1);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i != rest.size() && !separator(rest[i])) {
      continue;
    }
    const std::string_view element = rest.substr(start, i - start);
    start = i + 1;
    if (element.empty() || element.find_first_not_of(". ") == std::string_view::npos ||
        element.find(':') != std::string_view::npos) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<fileman::ZipArchive> archive;
  if (fileman::ZipArchive::open(fileman::MemorySource(reinterpret_cast<const char*>(data), size), archive)) {
    return 0;
  }
  std::vector<char> buffer(4096);
  for (const fileman::ZipEntry& entry : archive->entries()) {
    std::string target;
    if (fileman::EntryTarget(std::string(kDestination), entry.name, target)) {
      requireInside(target);
    }
    std::unique_ptr<fileman::ReadCloser> reader;
    if (archive->openEntry(entry, reader)) {
      continue;
    }
    for (std::size_t got = 1; got > 0;) {
      if (reader->read(buffer.data(), buffer.size(), got)) {
        break;
      }
    }
    (void)reader->close();  // only read
  }
  (void)archive->close();  // only read
  return 0;
}
