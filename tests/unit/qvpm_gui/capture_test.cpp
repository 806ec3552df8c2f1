// The readers over what the native qvpm prints: a catalogue is published with qvrepo,
// served on loopback, refreshed, installed from and listed, and every output is read
// back through the window's parsers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "file_server.h"
#include "qvpm-gui/details_parse.h"
#include "qvpm-gui/dump_parse.h"
#include "qvpm-gui/listing_parse.h"
#include "qvpm-gui/model.h"

namespace fs = std::filesystem;
using namespace qvgui;

namespace {

// Runs a shell command and returns what it wrote to standard output. Standard error is dropped, so
// the parsers read just the printed result. A pipe that can't be opened gives an empty string,
// which then shows up as a failed expectation in the test.
std::string runProgram(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    return output;
  }
  std::array<char, 4096> buffer{};
  // Appending by the count read keeps null bytes. The loop ends on a zero count, which means end
  // of output or a read error.
  while (std::size_t got = fread(buffer.data(), 1, buffer.size(), pipe)) {
    output.append(buffer.data(), got);
  }
  // pclose waits for the program to end, so a publish is complete on disk before the next command
  // looks at it. The exit status is not passed on.
  pclose(pipe);
  return output;
}

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before a program is started on it. Existing content is replaced, which the second publish
  // relies on for main.repo.
  std::ofstream(path, std::ios::binary) << text;
}

// Gives a test its own temporary tree: "src" and "parts" feed qvrepo, "served" is what the
// loopback server hands out, and "host" is the folder qvpm works on. A test calls publish() first
// and then drives qvpm() against the result.
class Published : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "parts");
    fs::create_directories(root_ / "served");
    writeFile(root_ / "host" / "vxmain.ini", "[Configuration]\nLanguage=rus\n");
    // The server was started when the fixture was constructed, so its port is already known here
    // and can be written into the sources.
    writeFile(root_ / "host" / "user" / "local.repo", "[_meta]\nsources = " + server_.Url() + "\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Publishes the catalogue with the given version of "ed" (its part changes with it).
  void publish(const std::string& edVersion) {
    // Each version has its own source folder, so packing 1.3 doesn't pick up the file of 1.2.
    writeFile(root_ / "src" / edVersion / "ed.exe", "ed " + edVersion);
    const std::string sha1 =
        lastLine(runProgram(std::string(QV_QVREPO) + " pack " + (root_ / "src" / edVersion).string() + " " + parts()));
    writeFile(root_ / "main.repo",
              "[_cat:editors]\nname = Редакторы\nicon = ed.ico\n[_cat:net]\nname = Сеть\nicon = n.ico\n"
              "[_meta]\nsources = " +
                  server_.Url() +
                  "\n"
                  "[ed]\nname = Ed Pro\nversion = " +
                  edVersion +
                  "\ncategory = editors\n"
                  "description = A text (plain) editor\nsha1 = " +
                  sha1 +
                  "\nsize = 1.5\nbuild_date = 2026-01-02\n"
                  "description_lic = GPL (v2)\ndescription_source = https://example.org/ed\nassoc_f4 = txt,ini\n"
                  "description_long = \"\"\"\nLine one\nLine two\n\"\"\"\n"
                  "[ed.help]\nsize = 9.1\n"
                  "[wget]\nname = Wget\ncategory = net\ndescription = Загрузчик [HTTP]\n"
                  "[_qvpm-gui]\nname = window\nversion = 1\n");
    // Parts and served folders are the same for both versions, so a second publish changes what
    // the unchanged source address delivers.
    runProgram(std::string(QV_QVREPO) + " publish " + (root_ / "main.repo").string() + " " + parts() + " " + served() +
               " --seed " + QV_SEED);
  }
  std::string qvpm(const std::string& args) {
    return runProgram(std::string(QV_QVPM) + " " + args + " -dest " + (root_ / "host").string());
  }
  // Drops trailing newlines and returns what follows the last one left: "a\nb\n" gives "b". With
  // no newline left, rfind gives npos, npos + 1 wraps to 0 and the whole text is returned.
  static std::string lastLine(std::string text) {
    while (!text.empty() && text.back() == '\n') {
      text.pop_back();
    }
    return text.substr(text.rfind('\n') + 1);
  }
  std::string parts() { return (root_ / "parts").string(); }
  std::string served() { return (root_ / "served").string(); }

  // Declared before server_ because members are constructed in this order and the server's folder
  // is derived from this path. mkdtemp replaces the X characters in place, so the pattern has to
  // be a writable array.
  fs::path root_ = [] {
    char pattern[] = "/tmp/qvpm_gui_servedXXXXXX";
    return fs::path(mkdtemp(pattern));
  }();
  // Starts serving before SetUp has created the folder, which is harmless because files are opened
  // per request. It is destroyed after TearDown, so the thread may still be running while the tree
  // is removed.
  FileServer server_{(root_ / "served").string()};
};

// Follows one package through refresh, install, listing, details and a later update. The order
// matters: the dump must be fetched before the install, and 1.2 must be installed before 1.3 is
// published.
TEST_F(Published, ListingsDetailsAndDumpReadAsPrinted) {
  publish("1.2");
  Dump dump;
  ASSERT_EQ(ParseDump(qvpm("-u --dumpini"), dump), DumpResult::ok);
  ASSERT_EQ(dump.categories.size(), 2u);
  EXPECT_EQ(dump.categories[0].id, "editors");  // ordered by name: "Редакторы" < "Сеть"
  EXPECT_EQ(dump.categories[0].name, "Редакторы");
  ASSERT_EQ(dump.packages.size(), 4u);  // ordered by id: _meta, _qvpm-gui, ed, wget
  EXPECT_EQ(dump.packages[2].id, "ed");
  EXPECT_EQ(dump.packages[2].Get("description_long"), "Line one\nLine two");
  // The catalogue gives 1.5 for "ed" and 9.1 for its part "ed.help"; 10.6 is printed as 11.
  EXPECT_EQ(dump.packages[2].Get("size"), "11");  // the sum over the parts
  EXPECT_FALSE(dump.packages[2].Flag("__installed"));

  const std::string installOutput = qvpm("-i ed");
  EXPECT_NE(installOutput.find("[OK] ed установлен"), std::string::npos) << installOutput;

  const Listing catalogue = ParseListing(qvpm("-l"));
  // The dump holds four sections, but the listing leaves out _meta and _qvpm-gui. On a mismatch
  // the first unparsed line is printed as a hint.
  ASSERT_EQ(catalogue.packages.size(), 2u) << (catalogue.otherLines.empty() ? "" : catalogue.otherLines[0]);
  EXPECT_TRUE(catalogue.otherLines.empty());
  // Rows are told apart by id, so this check doesn't depend on the order in which qvpm lists them.
  for (const ListedPackage& p : catalogue.packages) {
    if (p.id == "ed") {
      EXPECT_EQ(p.name, "Ed Pro");
      EXPECT_EQ(p.version, "1.2");
      EXPECT_EQ(p.size, "11");
      EXPECT_EQ(p.description, "A text (plain) editor");
      EXPECT_EQ(p.buildDate, "2026-01-02");
    } else {
      EXPECT_EQ(p.id, "wget");
      EXPECT_EQ(p.name, "Wget");
      EXPECT_EQ(p.version, "");
      // The catalogue gives wget no version, size or date: the size is printed as 0.0, the other
      // two as empty fields.
      EXPECT_EQ(p.size, "0.0");
      EXPECT_EQ(p.description, "Загрузчик [HTTP]");
      EXPECT_EQ(p.buildDate, "");
    }
  }

  Details details;
  // The known summary line tells the parser where the summary ends. Going by the last parenthesis
  // would not work here, since the licence "GPL (v2)" ends in one itself.
  ASSERT_TRUE(ParseDetails(qvpm("-pi ed"), "Ed Pro 1.2 [11 МБ] A text (plain) editor (2026-01-02)", details));
  EXPECT_EQ(details.licence, "GPL (v2)");
  EXPECT_EQ(details.longDescription, "Line one\nLine two");
  EXPECT_EQ(details.source, "https://example.org/ed");
  EXPECT_EQ(details.assocF4, "txt,ini");
  EXPECT_EQ(details.assocEnter, "");
  EXPECT_FALSE(ParseDetails(qvpm("-pi nosuch"), "", details));

  // A newer ed is published: the refresh says it has an update; -li still shows 1.2.
  publish("1.3");
  ASSERT_EQ(ParseDump(qvpm("-u --dumpini"), dump), DumpResult::ok);
  const Listing installed = ParseListing(qvpm("-li"));
  ASSERT_EQ(installed.packages.size(), 1u);
  EXPECT_EQ(installed.packages[0].version, "1.2");
  Model model;
  // Combines the new catalogue, the old installed version and the refreshed dump; an update shows
  // only when catalogue and host are read separately like this.
  model.Build(ParseListing(qvpm("-l")), installed, &dump);
  ASSERT_NE(model.Find("ed"), nullptr);
  EXPECT_EQ(model.Find("ed")->state, PackageState::updateAvailable);
  EXPECT_EQ(model.Find("ed")->version, "1.3");
  EXPECT_EQ(model.Find("ed")->installedVersion, "1.2");
  EXPECT_EQ(model.Find("ed")->category, "editors");
  EXPECT_EQ(model.Find("wget")->state, PackageState::notInstalled);
  ASSERT_EQ(model.Categories().size(), 2u);
  EXPECT_EQ(model.Categories()[1].name, "Сеть");
  EXPECT_EQ(model.Categories()[1].count, 1);
}

}  // namespace
