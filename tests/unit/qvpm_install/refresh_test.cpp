// What the update remembers of an accepted catalogue, and when it dares to ask
// whether the catalogue changed.
#include "qvpm/pkgman/catalogue_refresh.h"

#include <gtest/gtest.h>

#include "../qvpm_pkg/temp_folder.h"

namespace {

class Refresh : public qvtest::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    put(path("main.repo"), catalogue);
    local.path = path("local.repo");
  }

  // The local repository as the next run loads it.
  pkgman::Repository written() {
    EXPECT_FALSE(local.Write());
    return pkgman::RepoLoad(local.path);
  }

  const std::string catalogue = "[ed]\nname = Editor\n";
  const u::StringList sources{"http://a", "http://b"};
  pkgman::Repository local;
};

TEST_F(Refresh, ValidatorsGoToTheSourceTheyCameFromWhenNothingIsInDoubt) {
  pkgman::CatalogueRefresh first(local, sources, path("main.repo"));
  EXPECT_TRUE(first.requestFor("http://a").ifNoneMatch.empty());
  first.accepted("http://b", "\"v1\"", "Tue, 01 Jul 2025 10:00:00 GMT", catalogue);
  ASSERT_TRUE(first.rememberIn(local));
  const pkgman::Repository next = written();

  const pkgman::CatalogueRefresh same(next, sources, path("main.repo"));
  EXPECT_EQ(same.requestFor("http://b").ifNoneMatch, "\"v1\"");
  EXPECT_EQ(same.requestFor("http://b").ifModifiedSince, "Tue, 01 Jul 2025 10:00:00 GMT");
  EXPECT_TRUE(same.requestFor("http://a").ifNoneMatch.empty());  // not where it came from
  EXPECT_FALSE(same.rememberIn(local));                          // nothing new to keep

  const pkgman::CatalogueRefresh otherList(next, {"http://b", "http://a"}, path("main.repo"));
  EXPECT_TRUE(otherList.requestFor("http://b").ifNoneMatch.empty());
  put(path("main.repo"), catalogue + "version = 2\n");
  const pkgman::CatalogueRefresh changedOnDisk(next, sources, path("main.repo"));
  EXPECT_TRUE(changedOnDisk.requestFor("http://b").ifNoneMatch.empty());
  const pkgman::CatalogueRefresh missing(next, sources, path("gone.repo"));
  EXPECT_TRUE(missing.requestFor("http://b").ifNoneMatch.empty());
}

TEST_F(Refresh, ValidatorsThatWouldNotReadBackAreNotKept) {
  struct Case {
    std::string etag, lastModified;
    bool asked;  // a validator was kept, so the next run asks
  };
  const std::vector<Case> cases = {
      {"\"a\nb\"", "", false},        {"\"\"\"x", "", false}, {std::string(300, 'x'), "", false},
      {"\"caf\xc3\xa9\"", "", false}, {"", "", false},        {"bad\n", "Tue, 01 Jul 2025 10:00:00 GMT", true},
      {"W/\"weak = yes\"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.etag);
    pkgman::CatalogueRefresh refresh(local, sources, path("main.repo"));
    refresh.accepted("http://a", c.etag, c.lastModified, catalogue);
    ASSERT_TRUE(refresh.rememberIn(local));
    const pkgman::CatalogueRefresh next(written(), sources, path("main.repo"));
    const fileman::HttpRequest request = next.requestFor("http://a");
    EXPECT_EQ(!request.ifNoneMatch.empty() || !request.ifModifiedSince.empty(), c.asked);
    if (c.asked && !request.ifNoneMatch.empty()) {
      EXPECT_EQ(request.ifNoneMatch, c.etag);
    }
  }
}

// While the request is out the kept catalogue is loaded on a thread of its own:
// the run gets what RepoLoad gives, and what the load writes shows when the
// catalogue is taken, not while the request is out.
TEST_F(Refresh, KeptCatalogueIsWhatRepoLoadGivesAndSpeaksWhenTaken) {
  const std::string kept = catalogue + "[zz.x]\nname = Orphan\n";
  put(path("main.repo"), kept);
  pkgman::CatalogueRefresh first(local, sources, path("main.repo"));
  first.accepted("http://a", "\"v1\"", "", kept);
  ASSERT_TRUE(first.rememberIn(local));
  const pkgman::Repository next = written();

  testing::internal::CaptureStderr();
  pkgman::CatalogueRefresh refresh(next, sources, path("main.repo"));
  ASSERT_EQ(refresh.requestFor("http://a").ifNoneMatch, "\"v1\"");
  refresh.waitForKept();  // the load has written its warning, held back
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  const pkgman::Repository taken = refresh.keptCatalogue();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Передупреждение: не найден пакет для подпакета:  zz x\n");
  ASSERT_EQ(taken.packages.size(), 1u);
  EXPECT_EQ(taken.packages.at("ed")->name(), "Editor");
  EXPECT_EQ(taken.path, path("main.repo"));

  // A file changed on disk is not asked about; its load is abandoned without a word.
  put(path("main.repo"), catalogue);
  testing::internal::CaptureStderr();
  {
    const pkgman::CatalogueRefresh changed(next, sources, path("main.repo"));
    EXPECT_TRUE(changed.requestFor("http://a").ifNoneMatch.empty());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

namespace {

// A catalogue load ahead that nobody takes, whether it is still parsing a long
// file, has failed or ended with warnings, writes nothing and ends its thread.
TEST_F(Refresh, LoadAheadAbandonedOrFailedSaysNothingUntilTaken) {
  std::string big;
  for (int i = 0; i < 20000; ++i) {
    big += "[p" + std::to_string(i) + "]\nname = P\n";
  }
  put(path("big.repo"), big + "[zz.x]\nname = Orphan\n");
  put(path("orphan.repo"), "[zz.x]\nname = Orphan\n");
  put(path("malformed.repo"), "[a]\nname = A\nnote = \"\"\"open\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  { const pkgman::RepoLoadAhead halfWay(path("big.repo")); }
  {
    pkgman::RepoLoadAhead failed(path("missing.repo"));
    failed.wait();
  }
  for (const char* file : {"orphan.repo", "malformed.repo"}) {
    pkgman::RepoLoadAhead warned(path(file));
    warned.wait();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Taken, a failed load ends the run as RepoLoad does, with its line: a
// missing file, and a malformed multi-line value, which the loading thread
// itself never acts on.
TEST_F(Refresh, LoadAheadThatFailedEndsTheRunWhenTaken) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  put(path("malformed.repo"), "[a]\nname = A\nnote = \"\"\"open\n");
  const std::pair<std::string, std::string> cases[] = {{path("missing.repo"), ""},
                                                       {path("malformed.repo"), "Ошибка: неправильный многострочный"}};
  for (const auto& [file, said] : cases) {
    EXPECT_EXIT(pkgman::RepoLoad(file), testing::ExitedWithCode(1), said);
    EXPECT_EXIT(
        {
          pkgman::RepoLoadAhead ahead(file);
          testing::internal::CaptureStdout();
          testing::internal::CaptureStderr();
          ahead.wait();
          const std::string before = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
          if (!before.empty()) {
            std::exit(2);  // written before its turn
          }
          ahead.take();
        },
        testing::ExitedWithCode(1), said);
  }
}

}  // namespace
