// A registration repeated (a run ended after registering but before recording
// the package, then run again) leaves one entry of each kind, and one removal
// takes it away.
#include "qvpm/pkgman/register.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace {

class Registration : public qvtest::HostTree {
 protected:
  void SetUp() override {
    HostTree::SetUp();
    put(path("root/vxmain.ini"),
        "[Configuration]\n[ContentPlugins]\n[ContentPlugins64]\n[ListerPlugins]\n"
        "[ListerPlugins64]\n");
    put(path("root/user/user_assoc.ini"), utf16("[Associations]\n"));
    catalogue(
        "[_cat:tools]\nname = Tools\nicon = tools.ico\n"
        "[ed]\nname = Editor\ncategory = tools\nassoc_enter = txt,log\n"
        "[idx]\nname = Indexed\ncategory = tools\nassoc_enter = a:1,b:2\n"
        "[net]\ntype = wfx\nname = Net\n[zipx]\ntype = wcx\nassoc_wcx = zip,255 7z\n"
        "[info]\ntype = wdx\ndetect = EXT=\"TXT\"\n[view]\ntype = wlx\ndetect = MULTIMEDIA\n");
  }

  pkgman::Package& package(const std::string& id) { return *state.main->packages.at(id); }

  // Occurrences of `needle` in the host files a registration touches.
  size_t count(const std::string& needle) const {
    size_t n = 0;
    for (const std::string& text : {file("vxmain.ini"), fromUtf16(file("user/bars/tools.bar")),
                                    fromUtf16(file("default.bar")), fromUtf16(file("user/user_assoc.ini"))}) {
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++n;
      }
    }
    return n;
  }
};

TEST_F(Registration, TwiceGivesOneEntryOfEachKindAndOneRemovalTakesItAway) {
  const char* ids[] = {"ed", "idx", "net", "zipx", "info", "view"};
  for (int round = 0; round < 2; ++round) {
    for (const char* id : ids) {
      ASSERT_FALSE(pkgman::registerPkg(sv, package(id), false)) << id;
    }
  }
  struct Row {
    const char* needle;
    size_t once;
  };
  const Row rows[] = {
      {"cmd1=%VARNIX_PATH%\\soft\\tools\\ed\\ed.exe", 1},  // the package's button
      {"cmd2=%VARNIX_PATH%\\soft\\tools\\idx\\idx.exe", 1},
      {"cmd3=", 0},                                  // no second button of either
      {"=%VARNIX_PATH%\\user\\bars\\tools.bar", 1},  // the category button
      {"=*.txt;*.log", 1},                           // Enter association, one mask
      {"=*.a\n", 1},                                 // with icon indices, one per extension
      {"=*.b\n", 1},
      {"Net=\"%VARNIX_PATH%\\plugins\\wfx\\net\\net.wfx64\"", 1},  // file-system plug-in
      {"zip=255,%VARNIX_PATH%\\plugins\\wcx\\zipx\\zipx.wcx64", 1},
      {"7z=%VARNIX_PATH%\\plugins\\wcx\\zipx\\zipx.wcx64", 1},
      {"exts=zip*7z*", 1},
      {"info.wdx64", 1},
      {"view.wlx64", 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(count(row.needle), row.once) << row.needle;
  }
  // Each 64-bit companion lists the one entry.
  EXPECT_NE(file("vxmain.ini").find("[ContentPlugins64]\n0=1\n[ListerPlugins]"), std::string::npos);
  EXPECT_NE(file("vxmain.ini").find("[ListerPlugins64]\n0=1\n["), std::string::npos);
  for (const char* id : ids) {
    ASSERT_FALSE(pkgman::unregisterPkg(sv, package(id), true)) << id;
  }
  for (const Row& row : rows) {
    if (std::string(row.needle).find("%VARNIX_PATH%") != std::string::npos) {
      EXPECT_EQ(count(row.needle), 0u) << row.needle;
    }
  }
  EXPECT_EQ(count("*.txt"), 0u);
  EXPECT_EQ(count("=*.a"), 0u);
}

}  // namespace
