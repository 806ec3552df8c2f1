/*
 * Gives the fileman tests scratch folders, archives made in memory and plain ways to write, read
 * and list files. Helpers report their own failures to gtest, so a broken setup shows up in the
 * running test without a check by the caller.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "qvpm/fileman/fs.h"
#include "qvpm/u/files.h"

namespace fileman_test {

ScratchDir::ScratchDir() {
  // Shared by the whole process, so two folders in one test get different names, such as
  // qvfm-Cases-0 and qvfm-Cases-1.
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  root_ = std::filesystem::temp_directory_path() /
          ("qvfm-" + std::string(info ? info->name() : "x") + "-" + std::to_string(counter++));
  // The counter starts at 0 in each run, so a run that was cut off may have left a folder of this
  // name.
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
}

ScratchDir::~ScratchDir() {
  // Failures to change or remove an entry land here and are ignored, as an exception leaving a
  // destructor would end the process.
  std::error_code ec;
  // Read-only files would stop the removal on Windows.
  for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                 ec);
  }
  std::filesystem::remove_all(root_, ec);
}

// Joining an empty name would add a trailing separator, hence the root is returned as it is.
std::string ScratchDir::path(const std::string& name) const {
  return fileman::PathToUtf8(name.empty() ? root_ : root_ / fileman::PathFromUtf8(name));
}

std::string MakeZip(const std::vector<Item>& items, bool zip64End) {
  qvrepo::StringSink sink;
  qvrepo::ZipWriter zip(sink);
  for (const Item& item : items) {
    const u::Error e =
        item.item.name.ends_with("/") ? zip.addDirectory(item.item) : zip.addBytes(item.item, item.content);
    EXPECT_FALSE(e) << e.text();
  }
  EXPECT_FALSE(zip.finish(zip64End));
  return sink.bytes;
}

// ASSERT leaves this function only; the calling test continues.
void WriteBytes(const std::string& path, const std::string& bytes) {
  const u::Error e = u::WriteFileBytes(path, bytes);
  ASSERT_FALSE(e) << e.text();
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  const u::Error e = u::ReadFileBytes(path, bytes);
  EXPECT_FALSE(e) << e.text();
  return bytes;
}

// Folders are not listed, so an empty one left behind has to be looked for separately.
std::map<std::string, std::string> FilesBelow(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(fileman::PathFromUtf8(root))) {
    if (entry.is_regular_file()) {
      tree[fs::relative(entry.path(), fileman::PathFromUtf8(root)).generic_string()] =
          ReadBytes(fileman::PathToUtf8(entry.path()));
    }
  }
  return tree;
}

std::string DeployFixture(const std::string& name) {
  const char* source = std::getenv("QV_SOURCE_DIR");
  return ReadBytes(std::string(source ? source : ".") + "/tests/fixtures/deploy/" + name);
}

Drained Drain(fileman::Reader& reader, std::size_t step) {
  Drained out;
  std::vector<char> buffer(step);
  for (int guard = 0; guard < 1000000; ++guard) {
    std::size_t got = 0;
    out.error = reader.read(buffer.data(), buffer.size(), got);
    out.bytes.append(buffer.data(), got);
    // Tested after the append, so bytes delivered together with an error are kept.
    if (out.error || got == 0) {
      break;
    }
  }
  return out;
}

}  // namespace fileman_test
