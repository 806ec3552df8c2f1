/*
 * Checks the web page made from a catalogue. One test fills the page from a given JSON text and
 * looks at its markup and its content policy. The others write packages.json and index.html into a
 * temporary folder and read them back, first for a sound catalogue and then for damaged ones,
 * where a warning is expected but the files must still be written.
 */
#include "tools/qvrepo/catalogue_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CataloguePage, EmbedsTheDataOnce) {
  const std::string json = "{\"format\":1,\"categories\":[],\"packages\":[]}\n";
  const std::string page = qvrepo::CataloguePage(json);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_EQ(count(page, "{{"), 0u);  // every marker filled
  EXPECT_EQ(count(page, json), 1u);
  // The data must stand directly between the tags, as the page's script element holds exactly this
  // text.
  EXPECT_NE(page.find("<script type=\"application/json\" id=\"catalogue\">" + json + "</script>"), std::string::npos);
  // Nothing is loaded from elsewhere, and only the page's own script and
  // style, named by their digests, may run.
  EXPECT_EQ(count(page, "src="), 0u);
  EXPECT_EQ(count(page, "href="), 0u);
  EXPECT_NE(page.find("default-src 'none'; script-src 'sha256-"), std::string::npos);
  EXPECT_EQ(count(page, "'unsafe-inline'"), 0u);
}

// A random number in the folder's name keeps runs at the same time out of each other's files.
struct PublishedFolder : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("qvrepo_page_" + std::to_string(std::random_device{}()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PublishedFolder, WritesPageAndData) {
  std::string warning;
  // The package name contains a closing script tag, which would end the data element early if it
  // reached the page unescaped.
  ASSERT_FALSE(qvrepo::WriteCataloguePage("[a]\nname = A </script>\n", dir.string(), warning));
  EXPECT_EQ(warning, "");
  const std::string json = readFile(dir / "packages.json");
  EXPECT_NE(json.find("\"name\":\"A \\u003c/script\\u003e\""), std::string::npos);
  const std::string page = readFile(dir / "index.html");
  EXPECT_NE(page.find(json), std::string::npos);
  EXPECT_EQ(count(page, "</script>"), 2u);  // the data's and the script's own
}

TEST_F(PublishedFolder, CatalogueThatDoesNotLoadWhole) {
  // Each catalogue begins with a sound package "a" and is damaged after it, by a section without a
  // name, a multi-line value that is never closed, or a line of over 70000 characters.
  const std::pair<std::string, std::string> cases[] = {
      {"[a]\nname = A\n[]\nx = 1\n[b]\nname = B\n", "section without a name"},
      {"[a]\nname = A\n[b]\nv = \"\"\"text\n", "did not load whole (неправильный многострочный ключ:v)"},
      {"[a]\nname = A\n[b]\nv = " + std::string(70000, 'x') + "\n", "did not load whole"},
  };
  for (const auto& [catalogue, reason] : cases) {
    std::string warning;
    // Damage is not an error for the caller: the call succeeds, and the reason is given only in
    // the warning.
    ASSERT_FALSE(qvrepo::WriteCataloguePage(catalogue, dir.string(), warning));
    EXPECT_NE(warning.find(reason), std::string::npos) << warning;
    const std::string json = readFile(dir / "packages.json");
    EXPECT_NE(json.find("\"id\":\"a\""), std::string::npos) << catalogue.substr(0, 40);
  }
}

}  // namespace
