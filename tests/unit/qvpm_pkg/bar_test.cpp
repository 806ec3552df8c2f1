/*
 * Tests button bars: LoadBar reads a bar file into buttons keyed by number, AddPkg, AddCat and
 * RemovePkg change them in memory, and Write stores them. Files are compared as whole texts,
 * because numbering and key order are part of the result.
 */
#include "qvpm/pkgman/vx_bar.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

using Bars = qvtest::TempFolder;

TEST_F(Bars, WriteRenumbersDenselyAndKeepsOtherSections) {
  // Buttons 1 and 3 are written as 1 and 2, and the stale count of 3 becomes 2. The comment line
  // inside the bar section is not kept, while [Other] passes through.
  put(path("b.bar"), utf16("[Buttonbar]\nButtoncount=3\nbutton1=i1\ncmd1=c1\nbutton3=i3\ncmd3=c3\n;gone\n"
                           "[Other]\nk=v\n"));
  pkgman::Bar bar = pkgman::LoadBar(path("b.bar"));
  EXPECT_FALSE(bar.loadError);
  ASSERT_FALSE(bar.Write());
  EXPECT_EQ(fromUtf16(get(path("b.bar"))),
            "[Buttonbar]\nButtoncount=2\nbutton1=i1\ncmd1=c1\nbutton2=i3\ncmd2=c3\n[Other]\nk=v\n");
  EXPECT_EQ(get(path("b.bar")).substr(0, 2), "\xFF\xFE");
}

TEST_F(Bars, MissingFileIsCreatedWithTheNewButton) {
  pkgman::Bar bar = pkgman::LoadBar(path("bars/Editors.bar"));
  // The load error only tells that there was no file; the bar stays usable, and Write creates the
  // missing bars folder too.
  EXPECT_TRUE(bar.loadError);
  const auto p = pkgman::NewPackage("ed", {{"name", "Ed"}, {"category", "Editors"}, {"param", "-n"}}, nullptr);
  bar.AddPkg(*p);
  ASSERT_FALSE(bar.Write());
  EXPECT_EQ(fromUtf16(get(path("bars/Editors.bar"))),
            "[Buttonbar]\nButtoncount=1\nbutton1=%VARNIX_PATH%\\soft\\Editors\\ed\\ed.exe\n"
            "cmd1=%VARNIX_PATH%\\soft\\Editors\\ed\\ed.exe\niconic1=0\nmenu1=Ed\nparam1=-n\n"
            "path1=%VARNIX_PATH%\\soft\\Editors\\ed\\\n");
  // Removal works on the buttons in memory; the file written above changes only with another
  // Write.
  bar.RemovePkg(*p);
  EXPECT_TRUE(bar.buttons.empty());
}

TEST_F(Bars, CategoryButtonsAreAddedOnceAndFoundByExactName) {
  pkgman::Bar bar = pkgman::LoadBar(path("default.bar"));
  const pkgman::Category editors{"Editors", "Редакторы", "e.ico"};
  // AddCat returns the bar for chaining, and the second call finds the button already there.
  bar.AddCat(editors).AddCat(editors);
  ASSERT_EQ(bar.buttons.size(), 1u);
  EXPECT_EQ(bar.buttons.at(1).at("cmd"), "%VARNIX_PATH%\\user\\bars\\Editors.bar");
  EXPECT_EQ(bar.buttons.at(1).at("path"), "%VARNIX_PATH%\\user\\bars\\");
  EXPECT_EQ(bar.FindCat("Editors"), 1);
  bar.buttons.at(1).at("cmd") = "x\\editors.bar";
  // -1 stands for not found; the file name now differs from the category in case.
  EXPECT_EQ(bar.FindCat("Editors"), -1);
}

TEST_F(Bars, NumbersStartAtTheFirstDigit) {
  // The key is split at its first digit, so cmd12 is cmd of button 12. A number too large to hold
  // falls back to button 0.
  put(path("n.bar"), utf16("[Buttonbar]\ncmd12=twelve\ncmd1=one\nx99999999999999999999=big\n"));
  const pkgman::Bar bar = pkgman::LoadBar(path("n.bar"));
  EXPECT_EQ(bar.buttons.at(12).at("cmd"), "twelve");
  EXPECT_EQ(bar.buttons.at(1).at("cmd"), "one");
  EXPECT_EQ(bar.buttons.at(0).at("x"), "big");
}

TEST_F(Bars, RemoveFilesDeletesTheIconCaches) {
  for (const char* name : {"c.bar", "c.br2", "c.br96", "c.br192", "c.keep"}) {
    put(path(name), "x");
  }
  pkgman::LoadBar(path("c.bar")).RemoveFiles();
  for (const char* name : {"c.bar", "c.br2", "c.br96", "c.br192"}) {
    EXPECT_FALSE(std::filesystem::exists(path(name))) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(path("c.keep")));
}

}  // namespace
