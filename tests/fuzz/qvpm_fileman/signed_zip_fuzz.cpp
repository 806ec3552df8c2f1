// The signed-archive reader over arbitrary bytes, with the deployment's key.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "deploy_settings.h"
#include "qvpm/fileman/signed_zip.h"
#include "qvpm/fileman/signer_note.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<fileman::ZipArchive> archive;
  if (fileman::ZipArchive::open(fileman::MemorySource(reinterpret_cast<const char*>(data), size), archive)) {
    return 0;
  }
  const auto& key = deploy::kRepoPublicKey;
  const std::string_view trusted(reinterpret_cast<const char*>(key.data()), key.size());
  // What the client says when the signature does not verify reads the same bytes again.
  if (fileman::SignatureMismatchNote(*archive, "main.repo", trusted).empty()) {
    __builtin_trap();
  }
  std::unique_ptr<fileman::ReadCloser> reader;
  try {
    if (!fileman::ReadZipSignedFrom(std::move(archive), "main.repo",
                                    std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), reader)) {
      char buffer[1024];
      for (std::size_t got = 1; got > 0;) {
        if (reader->read(buffer, sizeof buffer, got)) {
          break;
        }
      }
      (void)reader->close();  // only read
    }
  } catch (const std::runtime_error&) {
    // the library would have ended the process here ("zip read error")
  }
  return 0;
}
