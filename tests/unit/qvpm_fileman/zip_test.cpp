/*
 * Writes small archives into a scratch folder, unpacks them with Unzip and compares the result
 * with what went in: names, contents, times and permissions. Beside the plain cases it covers
 * existing files, entry names that point outside the destination and damaged bytes. The list of
 * names in the result is checked as well, since it shows how far the unpacking got before an
 * error.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/zip_reader.h"
#include "qvpm/fileman/zipdir.h"
#include "test_support.h"

namespace fileman {
namespace {

namespace fs = std::filesystem;
using fileman_test::Item;
using fileman_test::MakeZip;
using fileman_test::ReadBytes;
using fileman_test::ScratchDir;
using fileman_test::WriteBytes;

// Seconds since the Unix epoch, the unit modified() returns, so both can be compared directly.
constexpr std::int64_t kTime = 1600000000;

// The file clock's epoch differs between platforms, so the time is converted to the system clock
// before the seconds are counted.
std::int64_t modified(const std::string& path) {
  const auto sys = std::chrono::file_clock::to_sys(fs::last_write_time(PathFromUtf8(path)));
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

// A fixed seed gives the same bytes in each run, and they hardly compress. The unsigned
// multiplication wraps by design; the upper bits are taken because the low ones of such a
// generator repeat after short periods.
std::string random(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 16);
  }
  return bytes;
}

// One archive mixes a folder, compressible text, stored noise, a zip64 entry and an empty file,
// and closes with a zip64 end. The differing time of stored.bin shows that each file gets the time
// of its own entry.
TEST(Unzip, StoredDeflatedZip64AndFolders) {
  ScratchDir dir;
  const std::string text(300000, 'q');
  const std::string noise = random(70000);
  WriteBytes(dir.path("a.zip"), MakeZip({{{"dir/", 0755, kTime}, ""},
                                         {{"dir/sub/file.txt", 0644, kTime}, text},
                                         {{"stored.bin", 0755, kTime + 60, false}, noise},
                                         {{"z64.txt", 0600, kTime, true, true}, "zip64 entry"},
                                         {{"empty.txt", 0644, kTime}, ""}},
                                        true));
  const UnzipResult result = Unzip(dir.path("a.zip"), dir.path("out"), true);
  ASSERT_FALSE(result.error) << result.error.text();
  EXPECT_EQ(result.names, (u::StringList{"dir/", "dir/sub/file.txt", "stored.bin", "z64.txt", "empty.txt"}));
  EXPECT_EQ(ReadBytes(dir.path("out/dir/sub/file.txt")), text);
  EXPECT_EQ(ReadBytes(dir.path("out/stored.bin")), noise);
  EXPECT_EQ(ReadBytes(dir.path("out/z64.txt")), "zip64 entry");
  EXPECT_EQ(ReadBytes(dir.path("out/empty.txt")), "");
  EXPECT_EQ(modified(dir.path("out/dir/sub/file.txt")), kTime);
  EXPECT_EQ(modified(dir.path("out/stored.bin")), kTime + 60);
#ifndef _WIN32
  // Left out on Windows, which has no such permission bits for owner, group and others.
  EXPECT_EQ(static_cast<int>(fs::status(dir.path("out/stored.bin")).permissions() & fs::perms::all), 0755);
#endif
}

// The archive has no entries for x/ and x/y/, so both folders must come from the file's name. The
// content has to be written although the file ends up without write permission.
TEST(Unzip, ReadOnlyEntryAndMissingParents) {
  ScratchDir dir;
  WriteBytes(dir.path("a.zip"), MakeZip({{{"x/y/ro.txt", 0444, kTime}, "read only"}}));
  const UnzipResult result = Unzip(dir.path("a.zip"), dir.path("out"), true);
  ASSERT_FALSE(result.error) << result.error.text();
  EXPECT_EQ(ReadBytes(dir.path("out/x/y/ro.txt")), "read only");
  const fs::perms perms = fs::status(dir.path("out/x/y/ro.txt")).permissions();
  EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none);
}

TEST(Unzip, WithoutOverwriteAnExistingFileKeepsContentAndTime) {
  ScratchDir dir;
  fs::create_directories(dir.path("out"));
  WriteBytes(dir.path("out/keep.txt"), "old");
  // Moved 50 hours back, so that a rewrite, or a time set without one, could not go unnoticed.
  fs::last_write_time(dir.path("out/keep.txt"), fs::last_write_time(dir.path("out/keep.txt")) - std::chrono::hours(50));
  const std::int64_t before = modified(dir.path("out/keep.txt"));
  WriteBytes(dir.path("a.zip"), MakeZip({{{"keep.txt", 0644, kTime}, "new"}, {{"other.txt", 0644, kTime}, "o"}}));
  UnzipResult result = Unzip(dir.path("a.zip"), dir.path("out"), false);
  ASSERT_FALSE(result.error);
  // An entry whose file was kept is still listed: names tells what was handled, not what was
  // written.
  EXPECT_EQ(result.names, (u::StringList{"keep.txt", "other.txt"}));
  EXPECT_EQ(ReadBytes(dir.path("out/keep.txt")), "old");
  EXPECT_EQ(modified(dir.path("out/keep.txt")), before);
  result = Unzip(dir.path("a.zip"), dir.path("out"), true);
  EXPECT_EQ(ReadBytes(dir.path("out/keep.txt")), "new");
}

// Drive letters, backslashes and stream names must be refused on all platforms, also where they
// would be ordinary characters. The entry before the bad one is unpacked and the one after it is
// not, which shows that the unpacking stops right there.
TEST(Unzip, EscapingEntriesStopBeforeAnythingLeavesTheDestination) {
  const char* names[] = {"../x.txt",      "C:\\x.txt",        "C:x.txt",     "/x.txt", "\\x.txt",
                         "a/../../x.txt", "a\\..\\..\\x.txt", "a/.../x.txt", "../",    "file:stream"};
  for (const char* name : names) {
    ScratchDir dir;
    WriteBytes(dir.path("a.zip"), MakeZip({{{"ok.txt", 0644, kTime}, "fine"},
                                           {{name, 0644, kTime}, "bad"},
                                           {{"late.txt", 0644, kTime}, "late"}}));
    // Two levels below the scratch root, so a file escaping through "../x.txt" would land in
    // dest/, where the count below finds it.
    const UnzipResult result = Unzip(dir.path("a.zip"), dir.path("dest/inner"), true);
    ASSERT_TRUE(result.error) << name;
    EXPECT_NE(result.error.text().find(name), std::string::npos) << result.error.text();
    EXPECT_EQ(result.names, u::StringList{"ok.txt"}) << name;
    EXPECT_FALSE(fs::exists(dir.path("dest/inner/late.txt")));
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 2u) << name;  // the archive and ok.txt, nothing else anywhere
  }
}

// Dots and doubled slashes are fine as long as the path stays inside: "a/../b.txt" comes back to
// the destination itself. The last two checks look at the target of the second call.
TEST(Unzip, SafeNamesThatLookOdd) {
  std::string target;
  EXPECT_TRUE(EntryTarget("d", "a/../b.txt", target));
  EXPECT_TRUE(EntryTarget("d", "./a//b.txt", target));
  EXPECT_TRUE(target.ends_with("b.txt"));
  EXPECT_TRUE(target.starts_with("d"));
}

TEST(Unzip, DamagedArchivesFailWithoutCrashing) {
  ScratchDir dir;
  // Noise keeps the packed data long, so that cuts and flips hit real content.
  const std::string good = MakeZip({{{"a.txt", 0644, kTime}, random(5000)}, {{"b.txt", 0644, kTime}, "b"}});
  // A zip is found from its end, where the central directory and the end record stand. Losing half
  // of the file, or just the last 3 bytes, therefore makes the whole archive invalid and not a
  // single entry.
  struct Row {
    const char* label;
    std::string bytes;
    const char* expected;
  } rows[] = {
      {"crc", MakeZip({{{"a.txt", 0644, kTime, true, false, true}, "content"}}), "checksum"},
      {"garbage", "this is not a zip archive at all, only some text", "not a valid zip"},
      {"empty", "", "not a valid zip"},
      {"truncated", good.substr(0, good.size() / 2), "not a valid zip"},
      {"cut tail", good.substr(0, good.size() - 3), "not a valid zip"},
      {"flipped data",
       [&] {
         std::string b = good;
         // The fixed part of a local header takes 30 bytes and the name a.txt 5, so offset 60 lies
         // beyond both. Only the prefix "zip:" is expected, as a flipped bit may surface while
         // inflating or at the checksum.
         b[60] ^= 0x55;
         return b;
       }(),
       "zip:"},
  };
  for (const Row& row : rows) {
    WriteBytes(dir.path("bad.zip"), row.bytes);
    // Each row unpacks into a folder of its own, so the check after the loop sees just what the
    // checksum row left.
    const UnzipResult result = Unzip(dir.path("bad.zip"), dir.path(std::string("out-") + row.label), true);
    ASSERT_TRUE(result.error) << row.label;
    EXPECT_NE(result.error.text().find(row.expected), std::string::npos) << row.label << ": " << result.error.text();
  }
  EXPECT_FALSE(fs::exists(dir.path("out-crc/a.txt")));  // the damaged file is not left behind
}

TEST(Unzip, MissingArchiveIsAnError) {
  ScratchDir dir;
  const UnzipResult result = Unzip(dir.path("none.zip"), dir.path("out"), true);
  EXPECT_TRUE(result.error);
  EXPECT_TRUE(result.names.empty());
}

}  // namespace
}  // namespace fileman
