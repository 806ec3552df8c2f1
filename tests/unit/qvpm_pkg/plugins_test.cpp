/*
 * Checks edits to the plug-in lists of a configuration by comparing the whole text before and
 * after. A row holds the starting text, a function that changes the parsed document and the
 * expected result, and apply runs it on a document of its own. Content and lister plug-ins are
 * kept under numbers that are given out anew when the list is rewritten, while file-system and
 * packer plug-ins are kept under names or extensions. The last tests take the numbered list and
 * the quoting by themselves.
 */
#include "qvpm/uini/plugins.h"

#include <gtest/gtest.h>

#include <functional>

#include "qvpm/uini/enumerated.h"

namespace {

struct Row {
  const char* what;
  std::string before;
  std::function<void(uini::Ini&)> change;
  std::string after;
};

// Parsing anew for each row keeps one edit from showing up in the next. The result is the complete
// text, so a change to a section that should have stayed alone is noticed too.
std::string apply(const Row& row) {
  uini::Ini doc = uini::LoadFromBytes("vxmain.ini", row.before, false);
  row.change(doc);
  uini::StringSink sink;
  EXPECT_FALSE(doc.writeIntoStream(sink));
  return sink.text();
}

// The list starts with numbers 0 and 2. Appending P closes the gap: b moves to 1 together with its
// _detect line, and P becomes 2. The section ending in 64 is rebuilt to match if it exists, but
// not created. A rewrite drops comments, whereas removing an unknown path leaves the section as it
// was.
TEST(PluginLists, NumberedSectionsAndCompanions) {
  const std::string content = "[ContentPlugins]\n0=a\n0_detect=\"d\"\n2=b\n2_detect=\"e\"\n";
  const Row rows[] = {
      {"renumbered with the companion", content + "[ContentPlugins64]\n0=1\n2=1\n",
       [](uini::Ini& d) { uini::AppendContentPlugin(d, "P", "EXT=\"TXT\""); },
       "[ContentPlugins]\n0=a\n0_detect=\"d\"\n1=b\n1_detect=\"e\"\n2=P\n2_detect=\"EXT=\"TXT\"\"\n"
       "[ContentPlugins64]\n0=1\n1=1\n2=1\n"},
      {"no companion is created", content, [](uini::Ini& d) { uini::AppendContentPlugin(d, "P", "\"q\""); },
       "[ContentPlugins]\n0=a\n0_detect=\"d\"\n1=b\n1_detect=\"e\"\n2=P\n2_detect=\"q\"\n"},
      {"missing lister section appended with entry 0", "[Other]\nx=1\n",
       [](uini::Ini& d) { uini::AppendListerPlugin(d, "L", ""); }, "[Other]\nx=1\n[ListerPlugins]\n0=L\n"},
      {"inserted first", "[ListerPlugins]\n0=a\n;note\n1=b\n",
       [](uini::Ini& d) {
         // The last field puts the entry in front, so a and b move up by one. An empty detect text
         // writes no "0_detect" line, while the flags get a line of their own.
         uini::appendEnumPlugin(d, "ListerPlugins", {"F", "", "7", true});
       },
       "[ListerPlugins]\n0=F\n0_flags=7\n1=a\n2=b\n"},
      {"removal renumbers and rebuilds the companion", content + "[ContentPlugins64]\n0=1\n2=1\n",
       [](uini::Ini& d) { uini::RemoveContentPlugin(d, "a"); },
       "[ContentPlugins]\n0=b\n0_detect=\"e\"\n[ContentPlugins64]\n0=1\n"},
      {"removing a missing one changes nothing", "[ListerPlugins]\n;keep me\n0=a\n",
       [](uini::Ini& d) { uini::RemoveListerPlugin(d, "zz"); }, "[ListerPlugins]\n;keep me\n0=a\n"},
      {"removal from a file without the section", "[X]\n", [](uini::Ini& d) { uini::RemoveContentPlugin(d, "p"); },
       "[X]\n[ContentPlugins]\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(apply(row), row.after) << row.what;
  }
}

// File-system paths are stored in quotes but matched without them, and removal takes every match.
// A packer entry "zip,255" turns into the key zip with the value "255,P". For removal the path
// must be the whole value or the piece after the comma, so "P,x" stays. The exts line is rebuilt
// from the keys that remain.
TEST(PluginLists, FileSystemAndPackerSections) {
  const Row rows[] = {
      {"file-system plug-in quoted, companion emptied", "[FileSystemPlugins64]\nold=1\n",
       [](uini::Ini& d) { uini::AppendFSPlugin(d, "Net", "C:\\n.wfx64"); },
       "[FileSystemPlugins64]\n[FileSystemPlugins]\nNet=\"C:\\n.wfx64\"\n"},
      {"duplicates all removed", "[FileSystemPlugins]\na=\"P\"\nb=\"P\"\nc=\"Q\"\n",
       [](uini::Ini& d) { uini::RemoveFSPlugin(d, "P"); }, "[FileSystemPlugins]\nc=\"Q\"\n[FileSystemPlugins64]\n"},
      {"file-system removal without sections", "", [](uini::Ini& d) { uini::RemoveFSPlugin(d, "P"); },
       "[FileSystemPlugins]\n[FileSystemPlugins64]\n"},
      {"packer keys and exts", "[PackerPlugins]\nrar=R\ncab=C\n",
       [](uini::Ini& d) { uini::AppendPackerPlugin(d, "P", "zip,255 7z"); },
       "[PackerPlugins]\nrar=R\ncab=C\nzip=255,P\n7z=P\n[PackerPlugins64]\nexts=rar*cab*zip*7z*\n"},
      {"packer removal keeps a path in the first of two pieces",
       "[PackerPlugins]\nzip=255,P\n7z=P\nxyz=P,x\n[PackerPlugins64]\nexts=old\n",
       [](uini::Ini& d) { uini::RemovePackerPlugin(d, "P"); },
       "[PackerPlugins]\nxyz=P,x\n[PackerPlugins64]\nexts=xyz*\n"},
      {"packer removal without sections", "", [](uini::Ini& d) { uini::RemovePackerPlugin(d, "P"); },
       "[PackerPlugins]\n[PackerPlugins64]\nexts=\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(apply(row), row.after) << row.what;
  }
}

TEST(PluginLists, NonNumericEntryEndsTheProcess) {
  for (const char* key : {"x", "1a", "_detect"}) {
    uini::Ini doc = uini::LoadFromBytes("v", std::string("[ContentPlugins]\n") + key + "=v\n", false);
    // The append runs in the child process of the death test, so the document here stays
    // unchanged.
    EXPECT_EXIT(uini::AppendContentPlugin(doc, "P", ""), ::testing::ExitedWithCode(1),
                "error while parsing enumerated ini:" + std::string(key) + " = v")
        << key;
  }
}

// A key is split at underscores into a number and a name, and a further piece is dropped: "3_a_b"
// is stored under 3 as "a". A plus sign is accepted. FindByPath gives the number of the entry, or
// -1 if there is none.
TEST(EnumeratedList, KeysAndNumbers) {
  uini::Ini doc = uini::LoadFromBytes("v", "[S]\n3_a_b=x\n-1=neg\n+2=two\n;c\n", false);
  const uini::EnumList list = uini::LoadEnumListFromSection(doc.Section("S"));
  EXPECT_EQ(list.nkv.at(3).at("a"), "x");
  EXPECT_EQ(list.nkv.at(2).at(""), "two");
  EXPECT_EQ(list.nkv.GetMaxIndex(), 3);
  EXPECT_EQ(list.FindByPath("two"), 2);
  EXPECT_EQ(list.FindByPath("none"), -1);
  uini::NumKV negative;
  negative[-5] = {{"", "x"}};
  // The highest index never falls below 0 even if the only number is -5, so the next Append uses
  // 1.
  EXPECT_EQ(negative.GetMaxIndex(), 0);
  negative.Append({{"", "y"}});
  EXPECT_EQ(negative.rbegin()->first, 1);
  // Writing replaces the content of the section in order of number: 2 becomes 0 and 3 becomes 1.
  // The negative entry and the comment do not come back.
  list.WriteToIni(doc, "S");
  uini::StringSink sink;
  ASSERT_FALSE(doc.writeIntoStream(sink));
  EXPECT_EQ(sink.text(), "[S]\n0=two\n1_a=x\n");
}

TEST(EnumeratedList, QuoteIfNot) {
  EXPECT_EQ(uini::quoteIfNot("a"), "\"a\"");
  EXPECT_EQ(uini::quoteIfNot("\"a\""), "\"a\"");
  // The text ends in a quote but does not begin with one, so it still gets a pair around it. Inner
  // quotes are not escaped.
  EXPECT_EQ(uini::quoteIfNot("EXT=\"TXT\""), "\"EXT=\"TXT\"\"");
}

}  // namespace
