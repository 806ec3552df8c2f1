/*
 * Checks how catalogue text becomes packages, their parts and categories, and how these are
 * written back. A section "[a.b]" is part b of package a, and "[_cat:x]" is a category. Repeated
 * sections are settled first, and parts then take values from the parent that is left. RepoLoad
 * ends the process on a file it cannot use, while RepoFromBytes returns flags for its caller to
 * judge. Write goes to the path stored in the repository, so tests that save elsewhere set it
 * first.
 */
#include "qvpm/pkgman/repo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qvpm/u/console.h"
#include "qvpm/uini/readwrite.h"
#include "temp_folder.h"

namespace {

using Repo = qvtest::TempFolder;

// The order is deliberately awkward: the part help stands before its parent, and ghost.part has no
// parent at all. The lone "b" under sources has no equals sign and is no second value, so only "a"
// is kept.
const char kCatalogue[] =
    "[tool.help]\nname = Help\nsize = 1\n"
    "[_cat:Editors]\nname = Редакторы\nicon = e.ico\n"
    "[DEFAULT]\nx = 1\n"
    "[tool]\nname = Tool\ncategory = Editors\nsize = 2.5\nnotes = \"\"\"\n  line one\nline two  \n\"\"\"\n"
    "[ghost.part]\nname = G\n"
    "[_meta]\nsources = a\nb\n";

TEST_F(Repo, LoadsSubPackagesBeforeTheirParentAndSkipsOrphans) {
  put(path("r.repo"), kCatalogue);
  const pkgman::Repository repo = pkgman::RepoLoad(path("r.repo"));
  // The part is held inside tool, the category goes to a map of its own, and DEFAULT and the
  // orphan are skipped.
  ASSERT_EQ(repo.packages.size(), 2u);  // tool and _meta
  const auto& tool = repo.packages.at("tool");
  ASSERT_EQ(tool->subs.size(), 2u);
  EXPECT_EQ(tool->subs[1]->id, "help");
  // The part names no category itself; this one comes from tool, although tool follows later in
  // the file.
  EXPECT_EQ(tool->subs[1]->category(), "Editors");
  EXPECT_EQ(tool->extra.at("notes"), "line one\nline two");
  EXPECT_EQ(repo.categories.at("Editors").name, "Редакторы");
  EXPECT_EQ(tool->GetSize(), "3.5");
}

TEST_F(Repo, WriteIsByteExactAndReadsBackTheSame) {
  put(path("r.repo"), kCatalogue);
  pkgman::Repository repo = pkgman::RepoLoad(path("r.repo"));
  repo.path = path("out.repo");
  ASSERT_FALSE(repo.Write());
  // Categories come first, then packages by name, each followed by its parts, with their keys
  // sorted. What a part took over is written out as well: help gains its category and an empty
  // type, since tool has no type. A blank line separates packages but does not follow a category
  // or the last section.
  const std::string expected =
      "[_cat:Editors]\nname = Редакторы\nicon = e.ico\n"
      "[_meta]\nsources = a\n\n"
      "[tool]\ncategory = Editors\nname = Tool\nnotes = \"\"\"\nline one\nline two\n\"\"\"\nsize = 2.5\n\n"
      "[tool.help]\ncategory = Editors\nname = Help\nsize = 1\ntype = \n";
  EXPECT_EQ(get(path("out.repo")), expected);
  // The inherited values now stand in the file itself, so a second pass shows that reading them
  // back changes nothing further.
  pkgman::Repository again = pkgman::RepoLoad(path("out.repo"));
  again.path = path("again.repo");
  ASSERT_FALSE(again.Write());
  EXPECT_EQ(get(path("again.repo")), expected);
}

// Markers of the catalogue comparison stay in memory, on packages and parts alike.
TEST_F(Repo, MarkersNeverReachTheFile) {
  put(path("r.repo"), kCatalogue);
  pkgman::Repository repo = pkgman::RepoLoad(path("r.repo"));
  repo.path = path("out.repo");
  const auto& tool = repo.packages.at("tool");
  tool->extra.insert_or_assign("__installed", "true");
  tool->subs[1]->extra.insert_or_assign("__updateable", "false");
  // Two leading underscores keep a key out of the file; a key with just one is written like any
  // other.
  tool->extra.insert_or_assign("_assoc_enter_on", "false");
  ASSERT_FALSE(repo.Write());
  const std::string written = get(path("out.repo"));
  EXPECT_EQ(written.find("__"), std::string::npos) << written;
  EXPECT_NE(written.find("_assoc_enter_on = false"), std::string::npos) << written;
  // Write leaves the marker out of its output without removing it from the map, so the comparison
  // can still be used after saving.
  EXPECT_EQ(tool->Value("__installed"), "true");
}

TEST_F(Repo, EmptyRepositoryWritesAnEmptyFile) {
  pkgman::Repository repo;
  repo.path = path("empty.repo");
  ASSERT_FALSE(repo.Write());
  EXPECT_EQ(get(path("empty.repo")), "");
}

// The second "[t]" replaces the first as a whole, and within it the later k wins, giving 3. Parts
// are ordered by name and not by place, so a comes before b although "[t.b]" was read first.
// Categories follow the same rule: the later one has no name, and "C1" is lost.
TEST(RepoParse, LaterSectionsAndKeysWinAndSubPackagesFollowTheirNames) {
  const pkgman::RepoParse parsed = pkgman::RepoFromBytes(
      "[t.b]\nv = old\n[t]\nname = First\nk = 1\n[t.a]\nv = a\n[t]\nname = Second\nk = 2\nk = 3\n"
      "[t.b]\nv = new\n[_cat:c]\nname = C1\n[_cat:c]\nicon = i\n",
      "r");
  ASSERT_TRUE(parsed.complete && !parsed.nameless);
  const auto& t = parsed.repo.packages.at("t");
  EXPECT_EQ(t->extra, (pkgman::KV{{"name", "Second"}, {"k", "3"}}));
  ASSERT_EQ(t->subs.size(), 3u);
  EXPECT_EQ(t->subs[1]->id, "a");
  EXPECT_EQ(t->subs[2]->Value("v"), "new");
  EXPECT_EQ(t->subs[2]->name(), "Second");  // inherited from the parent that won
  EXPECT_EQ(parsed.repo.categories.at("c").name, "");
  EXPECT_EQ(parsed.repo.categories.at("c").icon, "i");
  EXPECT_TRUE(pkgman::RepoFromBytes("[a]\n[]\n", "r").nameless);
  EXPECT_FALSE(pkgman::RepoFromBytes("[a]\n[]\n[b]\n", "r").nameless);  // an empty "[]" before another header
}

// A part takes its category, and its empty type and name, from the parent that
// stands when the file has ended, whichever sections came before or after it.
TEST(RepoParse, PartsTakeFromTheParentThatStays) {
  struct Case {
    const char* text;
    std::vector<std::string> parts;  // "id:category/type/name" in order
  };
  // In the third case the part's own category gives way to B, and its type and name stay empty
  // because the "[t]" that remains has neither; x and N of the earlier one are not used. In the
  // fourth its own type and name survive. "[t.b.c]" is split at the first dot, giving the part
  // "b.c".
  const Case cases[] = {
      {"[t]\ncategory = A\ntype = x\nname = N\n[t.a]\nsize = 1\n", {"a:A/x/N"}},
      {"[t.a]\n[t]\ncategory = A\ntype = x\nname = N\n", {"a:A/x/N"}},
      {"[t]\ncategory = A\ntype = x\nname = N\n[t.a]\ncategory = own\n[t]\ncategory = B\n", {"a:B//"}},
      {"[t]\ncategory = A\n[t.a]\ntype = own\nname = Own\n[t]\ncategory = B\ntype = y\nname = M\n", {"a:B/own/Own"}},
      {"[t]\ntype = x\n[t.a]\ntype =\n[t]\ntype = y\n[t.b]\n", {"a:/y/", "b:/y/"}},
      {"[t]\nname = N\n[t.b.c]\n[t.a]\nname = old\n[t]\nname = M\n[t.a]\n", {"a://M", "b.c://M"}},
      {"[t]\n[u.a]\n[t.a]\n[u]\ncategory = U\n", {"a://"}},
  };
  for (const Case& c : cases) {
    const pkgman::RepoParse parsed = pkgman::RepoFromBytes(c.text, "r");
    const auto& t = parsed.repo.packages.at("t");
    std::vector<std::string> parts;
    // Index 0 is the package itself, so the parts start at 1.
    for (std::size_t i = 1; i < t->subs.size(); ++i) {
      const pkgman::Package& part = *t->subs[i];
      // A part read before the final "[t]" must not keep pointing to the package that was
      // replaced.
      EXPECT_EQ(part.parent(), t.get()) << c.text;
      parts.push_back(part.id + ":" + part.category() + "/" + part.ptype() + "/" + part.name());
    }
    EXPECT_EQ(parts, c.parts) << c.text;
  }
}

TEST_F(Repo, WriteReportsFailuresAndLeavesTheFile) {
  put(path("blocker"), "x");
  pkgman::Repository repo;
  repo.path = path("blocker") + "/local.repo";
  EXPECT_TRUE(repo.Write());
  put(path("keep.repo"), "[a]\nk = v\n");
  pkgman::Repository kept = pkgman::RepoLoad(path("keep.repo"));
  // A line of three quotes would close the multi-line value too early, so the serialiser refuses
  // it. The old file has to survive that refusal unchanged.
  kept.packages.at("a")->extra.insert_or_assign("installed_files", "x\n\"\"\"");
  EXPECT_TRUE(kept.Write());
  EXPECT_EQ(get(path("keep.repo")), "[a]\nk = v\n");
}

// A comment, a blank line or a key above the first header is enough to make a nameless section,
// and so is an empty file. Exit code 1 is all that is checked, as the empty pattern accepts any
// message.
TEST_F(Repo, UnnamedSectionOrMissingFileEndTheProcess) {
  for (const char* text : {"", "; comment\n[a]\n", "\n[a]\n", "k = v\n[a]\n"}) {
    put(path("bad.repo"), text);
    EXPECT_EXIT(pkgman::RepoLoad(path("bad.repo")), ::testing::ExitedWithCode(1), "") << text;
  }
  EXPECT_EXIT(pkgman::RepoLoad(path("missing.repo")), ::testing::ExitedWithCode(1), "");
}

TEST(RepoSources, MergedAndReplaced) {
  pkgman::Repository repo;
  EXPECT_TRUE(repo.GetSources().empty());
  // An empty list must not create the "_meta" package just to hold nothing.
  repo.AddNewSources({}, true);
  EXPECT_EQ(repo.packages.count("_meta"), 0u);
  repo.AddNewSources({"a", "b"}, false);
  repo.packages.at("_meta")->extra.insert_or_assign("prev_sources", "b\nc");
  // Current sources come first, then the previous ones without repeats: a, b joined with b, c
  // gives a, b, c.
  EXPECT_EQ(repo.GetSources(), (u::StringList{"a", "b", "c"}));
  // With true the current list moves to prev_sources and overwrites what was there, so c is lost.
  // With false, as in the next call, only the current list is replaced: x disappears and a, b
  // remain the previous ones.
  repo.AddNewSources({"x"}, true);
  EXPECT_EQ(repo.packages.at("_meta")->extra.at("prev_sources"), "a\nb");
  repo.AddNewSources({"y"}, false);
  EXPECT_EQ(repo.packages.at("_meta")->extra.at("prev_sources"), "a\nb");
  EXPECT_EQ(repo.GetSources(), (u::StringList{"y", "a", "b"}));
}

TEST(RepoDump, SortedEscapedWithSummedSize) {
  const pkgman::Repository repo = pkgman::RepoFromBytes(
                                      "[_cat:b]\nname = Beta\n[_cat:a]\nname = Zeta\n"
                                      "[z]\nsize = 1\ndescription = \"\"\"\ntwo\nlines\n\"\"\"\n[z.s]\nsize = 2.2\n"
                                      "[varnix]\nforce_update_version = 7\n",
                                      "m")
                                      .repo;
  uini::StringSink sink;
  repo.Dump(sink);
  // Categories are sorted by their names and not their ids, so b=Beta precedes a=Zeta. Line breaks
  // are written as a backslash and n to keep each value on one line. The part has no section of
  // its own; its 2.2 is added to the 1 of its package.
  EXPECT_EQ(sink.text(),
            "\nSTART\n[_categories]\nb=Beta\na=Zeta\n"
            "[varnix]\nforce_update_version=7\n"
            "[z]\ndescription=two\\nlines\nsize=3.2\n\nSTOP\n");
  EXPECT_EQ(repo.GeFUVersion(), (std::pair<std::int64_t, bool>{7, true}));
}

// A read on a thread of its own is handed where its lines go: the warning of an
// orphan and the read-failure line land in that transcript, each on its
// stream, and nothing reaches the console.
TEST_F(Repo, ReadWritesItsLinesWhereItIsTold) {
  const std::string orphan = "Передупреждение: не найден пакет для подпакета:  ghost part\n";
  // One byte over the limit in the value alone is enough to stop the read, and the key in front
  // only adds to it.
  const std::string longLine = "[a]\nname = A\nx = " + std::string(uini::kMaxLineBytes + 1, 'x') + "\n";
  struct Case {
    std::string bytes;
    std::vector<std::pair<bool, std::string>> lines;
  };
  const Case cases[] = {
      {"[tool]\nname = T\n", {}},
      {kCatalogue, {{true, orphan}}},
      {longLine, {{false, " Ini read failed!: line longer than 64 KiB\n"}}},
  };
  for (const Case& c : cases) {
    put(path("r.repo"), c.bytes);
    u::Transcript given;
    // Both streams are captured before the read, and both captures must be closed in every round,
    // because a stream cannot be captured again while an earlier capture is open.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    (void)pkgman::RepoReadFile(path("r.repo"), given);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out + testing::internal::GetCapturedStderr(), "") << c.bytes.substr(0, 40);
    // The flag in each piece tells the stream: true for the orphan warning, false for the read
    // failure. Comparing whole lists also catches extra lines, such as any from the first case.
    EXPECT_EQ(given.pieces(), c.lines) << c.bytes.substr(0, 40);
  }
}

}  // namespace
