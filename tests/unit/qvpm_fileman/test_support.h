// Scratch folders and small archives for the fileman tests.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qvpm/fileman/stream.h"
#include "tools/qvrepo/zip_writer.h"

namespace fileman_test {

// A fresh folder below the system's temporary directory, removed afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string path(const std::string& name = "") const;

 private:
  std::filesystem::path root_;
};

// One entry of a test archive: a directory when the name ends in "/".
struct Item {
  qvrepo::ZipItem item;
  std::string content;
};

// The archive's bytes.
std::string MakeZip(const std::vector<Item>& items, bool zip64End = false);
void WriteBytes(const std::string& path, const std::string& bytes);
// Every file below `root` with its content, by its path relative to `root`
// with "/" between names.
std::map<std::string, std::string> FilesBelow(const std::string& root);
std::string ReadBytes(const std::string& path);
// A file of the test deployment (tests/fixtures/deploy).
std::string DeployFixture(const std::string& name);

// What a reader gave, read in pieces of `step` bytes up to and including its
// end or error (at most a million reads, so a reader that never ends fails
// the test instead of hanging it).
struct Drained {
  std::string bytes;
  u::Error error;
};
Drained Drain(fileman::Reader& reader, std::size_t step);

}  // namespace fileman_test
