// The zip reader over arbitrary bytes: directory, every entry read to its end,
// and the target path of every name.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qvpm/fileman/zip_reader.h"
#include "qvpm/fileman/zipdir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<fileman::ZipArchive> archive;
  if (fileman::ZipArchive::open(fileman::MemorySource(reinterpret_cast<const char*>(data), size), archive)) {
    return 0;
  }
  std::vector<char> buffer(4096);
  for (const fileman::ZipEntry& entry : archive->entries()) {
    std::string target;
    fileman::EntryTarget("dest", entry.name, target);
    std::unique_ptr<fileman::ReadCloser> reader;
    if (archive->openEntry(entry, reader)) {
      continue;
    }
    for (std::size_t got = 1; got > 0;) {
      if (reader->read(buffer.data(), buffer.size(), got)) {
        break;
      }
    }
    reader->close();
  }
  archive->close();
  return 0;
}
