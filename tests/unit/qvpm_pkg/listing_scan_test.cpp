#include "qvpm/pkgman/listing_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qvpm/pkgman/repo.h"
#include "qvpm/pkgman/repo_sections.h"
#include "qvpm/u/console.h"

namespace {

const std::vector<std::string_view> kKeys = {"name", "version", "description", "build_date", "description_long"};

// The listing lines and warnings of a catalogue, by the scan and by the full
// load: "-l" shows the first, and must show what the second always showed.
struct Shown {
  std::string lines;
  std::vector<std::pair<bool, std::string>> warnings;
};

Shown scanned(std::string_view text, std::string_view only = {}) {
  u::Transcript warnings;
  pkgman::RepoReadStatus status;
  const pkgman::CatalogueScan scan = pkgman::CatalogueScan::FromBytes(text, kKeys, only, warnings, status);
  EXPECT_TRUE(!status.error && status.malformed.empty() && !status.nameless) << text;
  Shown shown;
  for (std::size_t n = 0; n < scan.count(); ++n) {
    shown.lines.append(scan.id(n)).append(":");
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      shown.lines.append(scan.value(n, k)).append("/");
    }
    shown.lines.append(scan.size(n)).append("\n");
  }
  shown.warnings = warnings.pieces();
  return shown;
}

Shown loaded(std::string_view text, std::string_view only = {}) {
  u::Transcript warnings;
  const pkgman::RepoParse parsed = pkgman::RepoFromBytes(text, "r", u::Error(), nullptr, &warnings);
  Shown shown;
  for (const auto& [id, package] : parsed.repo.packages) {
    shown.lines.append(id).append(":");
    for (const std::string_view key : kKeys) {
      shown.lines.append(only.empty() || id == only ? package->ValueView(key) : "").append("/");
    }
    shown.lines.append(package->GetSize()).append("\n");
  }
  shown.warnings = warnings.pieces();
  return shown;
}

// Each catalogue with the scan's "-l" rows as they must be; the full load must
// agree with every one of them, warnings included.
TEST(CatalogueScan, ShowsWhatTheLoadedPackagesShow) {
  struct Case {
    const char* text;
    const char* rows;
  };
  const Case cases[] = {
      // a later section of a name replaces an earlier one, its parts count for the one that stays
      {"[t.a]\nsize = 1\n[t]\nname = Old\nsize = 5\n[t.b]\nsize = 2\n[t]\nname = New\nversion = 2\n[t.c]\nsize = 4\n",
       "t:New/2////7.0\n"},
      // a later key wins; a later part section of a name replaces an earlier one
      {"[t]\nname = A\nname = B\nsize = 1\nsize = 20\n[t.x]\nsize = 3\n[t.x]\nsize = 1\n", "t:B/////21\n"},
      // orphans, warned of in order of their names: no parent, an empty part name, names no package has
      {"[z.a]\n[t.]\nsize = 9\n[t]\n[_cat:c.d]\n[DEFAULT.e]\n[b.q]\n[b.p]\n", "t://///0.0\n"},
      // ids out of order, the hidden "_" ones and categories, DEFAULT skipped
      {"[zz]\nname = Z\n[aa]\nname = A\n[_meta]\nsources = s\n[_cat:e]\nname = E\n[DEFAULT]\nname = D\n",
       "_meta://///0.0\naa:A/////0.0\nzz:Z/////0.0\n"},
      // a negative zero sums to zero; sums in the loader's order (itself, then parts by name)
      {"[t]\nsize = -0\n[u]\nsize = 0.1\n[u.b]\nsize = 0.2\n[u.a]\nsize = 1e-8\n[u.c]\nsize = x\n",
       "t://///0.0\nu://///0.3\n"},
      // parts of packages apart, the one between without parts
      {"[a]\n[a.x]\nsize = 1\n[b]\n[c]\n[c.x]\nsize = 2\n[c.y]\nsize = 3\n", "a://///1.0\nb://///0.0\nc://///5.0\n"},
      // a multi-line value; a section without keys
      {"[t]\ndescription_long = \"\"\"\n  one\ntwo\n\"\"\"\n[e]\n", "e://///0.0\nt:////one\ntwo/0.0\n"},
  };
  for (const Case& c : cases) {
    const Shown scan = scanned(c.text);
    EXPECT_EQ(scan.lines, c.rows) << c.text;
    const Shown load = loaded(c.text);
    EXPECT_EQ(scan.lines, load.lines) << c.text;
    EXPECT_EQ(scan.warnings, load.warnings) << c.text;
  }
  const Shown orphans = scanned(cases[2].text);
  ASSERT_EQ(orphans.warnings.size(), 1u);  // neighbours on one stream are joined
  EXPECT_EQ(orphans.warnings[0],
            std::make_pair(true, std::string("Передупреждение: не найден пакет для подпакета:  DEFAULT e\n"
                                             "Передупреждение: не найден пакет для подпакета:  _cat:c d\n"
                                             "Передупреждение: не найден пакет для подпакета:  b p\n"
                                             "Передупреждение: не найден пакет для подпакета:  b q\n"
                                             "Передупреждение: не найден пакет для подпакета:  t \n"
                                             "Передупреждение: не найден пакет для подпакета:  z a\n")));
}

// "-pi" keeps the values of the package it shows alone, and still sums its parts.
TEST(CatalogueScan, KeepsTheValuesOfOnePackageWhenAsked) {
  const char text[] = "[a]\nname = A\n[b]\nname = B1\n[b.x]\nsize = 1.5\n[b]\nname = B\nsize = 1\n[c]\nname = C\n";
  EXPECT_EQ(scanned(text, "b").lines, "a://///0.0\nb:B/////2.5\nc://///0.0\n");
  EXPECT_EQ(scanned(text, "b").lines, loaded(text, "b").lines);
  u::Transcript out;
  pkgman::RepoReadStatus status;
  const pkgman::CatalogueScan scan = pkgman::CatalogueScan::FromBytes(text, kKeys, "b", out, status);
  EXPECT_EQ(scan.find("b"), 1u);
  EXPECT_EQ(scan.find("b.x"), scan.count());  // parts are never packages of their own
  EXPECT_EQ(scan.find("bb"), scan.count());
}

// What Read ends the process for, as the full load does.
TEST(CatalogueScan, TellsWhatEndsTheLoad) {
  const std::string longLine = "[t]\nk = " + std::string(70 * 1024, 'x') + "\n";
  struct Case {
    std::string text;
    bool error, malformed, nameless;
  };
  const Case cases[] = {
      {"[a]\n[]\nk = 1\n", false, false, true},
      {"[a]\nk = \"\"\"x\n", true, true, false},
      {longLine, true, false, false},
      {"[a]\n[]\n[b]\n", false, false, false},
  };
  for (const Case& c : cases) {
    u::Transcript out;
    pkgman::RepoReadStatus status;
    (void)pkgman::CatalogueScan::FromBytes(c.text, kKeys, "", out, status);
    EXPECT_EQ(static_cast<bool>(status.error), c.error) << c.text.substr(0, 20);
    EXPECT_EQ(!status.malformed.empty(), c.malformed) << c.text.substr(0, 20);
    EXPECT_EQ(status.nameless, c.nameless) << c.text.substr(0, 20);
  }
}

}  // namespace

namespace {

// The order of sections is that of a stable sort by name keeping the last of
// equal names, whatever runs of sorted names the file holds.
TEST(LastOfEachName, IsAStableSortKeepingTheLastOfEqualNames) {
  std::vector<std::vector<std::string>> cases = {
      {},
      {"a"},
      {"a", "b", "c"},
      {"b", "a"},
      {"a", "a", "a"},
      {"c", "a", "b", "a", "c", "b"},
      {"p1", "p2", "_meta"},
      {"p1.a", "p2.a", "p1.b", "p2.b", "p1.a"},
  };
  std::uint32_t seed = 7;
  for (int n = 0; n < 20; ++n) {  // many short runs with repeats among them
    std::vector<std::string> names;
    for (int i = 0; i < 5 + 13 * n; ++i) {
      seed = seed * 1103515245u + 12345u;
      names.push_back(std::string(1, static_cast<char>('a' + (seed >> 16) % 9)));
    }
    cases.push_back(names);
  }
  for (const auto& names : cases) {
    std::vector<std::uint32_t> expected(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      expected[i] = static_cast<std::uint32_t>(i);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
    std::vector<std::uint32_t> last;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i + 1 == expected.size() || names[expected[i + 1]] != names[expected[i]]) {
        last.push_back(expected[i]);
      }
    }
    EXPECT_EQ(pkgman::LastOfEachName(names.size(), [&](std::size_t i) -> const std::string& { return names[i]; }), last)
        << names.size();
  }
}

}  // namespace
