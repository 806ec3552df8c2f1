/*
 * Covers the choice among several download sources and the helpers for temporary files and parent
 * folders. FakeServers replaces the network: its fetcher records each URL and answers by prefix,
 * so a test can check which sources were asked and how the list was reordered. The failure lines
 * are part of the checked behaviour, which is why the output streams are captured.
 */
#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "qvpm/fileman/download.h"
#include "qvpm/fileman/pkgunpack.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/u/files.h"

namespace fileman {
namespace {

// Serves only the URLs that begin with `working`, and records every request.
struct FakeServers {
  std::string working;
  std::vector<std::string> asked;
  // The returned function points back to this object, which must therefore outlive it; `asked`
  // keeps growing over several downloads.
  UrlFetcher fetcher() {
    return [this](const std::string& url) {
      asked.push_back(url);
      return url.starts_with(working) ? SourceTry{} : SourceTry{u::Error("refused " + url)};
    };
  }
};

// The source that worked changes places with the first one, so a, b, c becomes c, b, a. The next
// download then asks c alone, which makes 3 + 1 = 4 requests.
TEST(DownloadFromList, LaterSourceIsSwappedToTheFront) {
  FakeServers servers{"http://c", {}};
  u::StringList sources{"http://a", "http://b", "http://c"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(DownloadFromUrlListWith(sources, "f1", servers.fetcher(), u::Console()));
  // One failure writes to both streams: the error itself to standard error, and the notice with
  // the source's number, counted from 1, to standard output.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "refused http://a/f1\nrefused http://b/f1\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Скачать из 1-го источника не удалось, следующий...\n"
            "Скачать из 2-го источника не удалось, следующий...\n");
  EXPECT_EQ(sources, (u::StringList{"http://c", "http://b", "http://a"}));
  EXPECT_FALSE(DownloadFromUrlListWith(sources, "f2", servers.fetcher(), u::Console()));
  EXPECT_EQ(servers.asked.back(), "http://c/f2");
  EXPECT_EQ(servers.asked.size(), 4u);
}

// When every source fails, the list must stay as it was and the caller gets one general error in
// place of the last source's.
TEST(DownloadFromList, NoWorkingSourceKeepsTheOrder) {
  FakeServers servers{"http://none", {}};
  u::StringList sources{"http://a/", "http://b"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const u::Error e = DownloadFromUrlListWith(sources, "x", servers.fetcher(), u::Console());
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(e.text(), "не удалось скачать файл");
  EXPECT_EQ(sources, (u::StringList{"http://a/", "http://b"}));
  EXPECT_EQ(servers.asked.front(), "http://a//x");  // joined with one slash, unchecked
}

// A download on a thread of its own is handed where its lines go: the failure
// lines land in that transcript, each on its stream, and nothing reaches the
// console.
TEST(DownloadFromList, LinesGoWhereTheyAreTold) {
  using Pieces = std::vector<std::pair<bool, std::string>>;
  FakeServers servers{"http://b", {}};
  u::StringList sources{"http://a", "http://b"};
  u::Transcript lines;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(DownloadFromUrlListWith(sources, "f", servers.fetcher(), lines));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out + testing::internal::GetCapturedStderr(), "");
  // In each piece true marks standard error and false standard output. The transcript also keeps
  // the order between the two, which separate captures cannot show.
  EXPECT_EQ(lines.pieces(),
            (Pieces{{true, "refused http://a/f\n"}, {false, "Скачать из 1-го источника не удалось, следующий...\n"}}));
}

// An empty list ends the process with code 1 instead of returning an error, so callers must not
// pass one.
TEST(DownloadFromListDeathTest, EmptyListIsFatal) {
  u::StringList sources;
  EXPECT_EXIT((void)DownloadFileFromUrlList("dest", sources, "x"), testing::ExitedWithCode(1), "");
}

TEST(DownloadFile, UnreachableServerIsAnErrorAndWritesNothing) {
  const std::string dest = MakeTempFilePath("unreachable.part");
  const u::Error e = DownloadFile(dest, "http://127.0.0.1:9/x", true);
  EXPECT_TRUE(e);
  EXPECT_FALSE(u::FileExists(dest));
}

// An empty name gives the run's folder itself. Any other name gives a path in it and removes a
// file already there, so asking again for a path still in use loses its content.
TEST(TempFiles, FolderAndFreshNames) {
  const std::string folder = MakeTempFilePath("");
  EXPECT_TRUE(u::FileExists(folder));
  // filename() is empty for a path that ends in a separator, so this also needs the folder to come
  // without one.
  const std::filesystem::path name = std::filesystem::path(folder).filename();
  EXPECT_TRUE(name.string().starts_with("qvtmp-")) << folder;
  EXPECT_EQ(MakeTempFilePath(""), folder);  // one folder for the run
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);  // private to the user
#endif
  const std::string file = MakeTempFilePath("some-name");
  ASSERT_FALSE(u::WriteFileBytes(file, "old"));
  EXPECT_EQ(MakeTempFilePath("some-name"), file);
  EXPECT_FALSE(u::FileExists(file));  // the old file was removed
}

// New folders go to the end, the deepest first for each name, with backslashes and no trailing
// separator. "dir/" yields "dir", so "dir/sub/file.txt" adds only "dir\sub"; "top.txt" has no
// parent to add.
TEST(ParentFolders, AddedOnceInWindowsForm) {
  u::StringList names{"dir/", "dir/sub/file.txt", "a/b/c/d.txt", "top.txt"};
  AppendParentFolders(names);
  EXPECT_EQ(names, (u::StringList{"dir/", "dir/sub/file.txt", "a/b/c/d.txt", "top.txt", "dir", "dir\\sub", "a\\b\\c",
                                  "a\\b", "a"}));
  // "." and ".." elements are resolved as the system's directory-of-path does.
  u::StringList dotted{"x/./y.txt", "p/q/../r/s.txt", "./t.txt", "m/../n.txt"};
  // Only the added folders are resolved; the names stay as written. "p/q/../r/s.txt" adds "p\r"
  // and "p" but no q, and "m/../n.txt" ends up at the top and adds nothing.
  AppendParentFolders(dotted);
  EXPECT_EQ(dotted, (u::StringList{"x/./y.txt", "p/q/../r/s.txt", "./t.txt", "m/../n.txt", "x", "p\\r", "p"}));
}

}  // namespace
}  // namespace fileman
