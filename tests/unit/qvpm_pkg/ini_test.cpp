/*
 * Checks how an ini document is parsed, changed in memory and written out again. Most tests parse
 * bytes, edit through Section and Key, and compare the text a StringSink has gathered, so no file
 * is needed. The fixture tests go through Load and Write instead, where encoding marks, missing
 * files and failed writes come into play. Load hands back a document along with its error, and the
 * document remembers its path and whether the parse was cut short, which decides if Write may
 * replace the file.
 */
#include "qvpm/uini/ini.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

// An Error converts to true on failure, so EXPECT_FALSE asks for success here. The check is not
// fatal: the text gathered so far is still returned and compared by the caller.
std::string written(const uini::Ini& doc) {
  uini::StringSink sink;
  EXPECT_FALSE(doc.writeIntoStream(sink));
  return sink.text();
}

// The false selects byte mode, and the file name is only a label since the input comes from
// memory.
std::string roundTrip(const std::string& input) { return written(uini::LoadFromBytes("mem.ini", input, false)); }

TEST(IniRoundTrip, WritesTheNormalisedForm) {
  const struct {
    const char* what;
    std::string input;
    std::string output;
  } rows[] = {
      {"CRLF, leading comments, blanks around =, blank line kept",
       "; top\r\n# more\r\nk = v\r\n[A]\r\n  x = 1  \r\n\r\n[B]\r\ny=2",
       "[]\n; top\n# more\nk=v\n[A]\nx=1\n\n[B]\ny=2\n"},
      {"multi-line value, lines trimmed, = and comments are text", "[S]\nk=\"\"\"\n  a  \nb=c\n;x\n\"\"\"\n",
       "[S]\nk=\"\"\"\na\nb=c\n;x\n\"\"\"\n"},
      {"empty multi-line value", "[S]\nk=\"\"\"\n\"\"\"\n", "[S]\nk=\n"},
      {"multi-line open at the end is dropped", "[S]\nk=\"\"\"\nabc\n", "[S]\n"},
      {"empty key dropped, text kept", "[S]\n=value\njust text\n", "[S]\njust text\n"},
      {"header with = is a key", "[a=b]\n", "[]\n[a=b]\n"},
      {"empty file", "", ""},
      {"UTF-8 mark in byte mode is no text: the header stays one", "\xEF\xBB\xBF[A]\nk=v\n", "[A]\nk=v\n"},
      {"[] is stable", "[]\n;c\n[X]\n", "[]\n;c\n[X]\n"},
      {"empty named section kept", "[A]\n[B]\nk=v\n", "[A]\n[B]\nk=v\n"},
      {"Unicode blanks trimmed", "[A]\n\xC2\xA0k\xE3\x80\x80=\xE2\x80\x83v\xC2\x85\n", "[A]\nk=v\n"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(roundTrip(row.input), row.output) << row.what;
    // The normal form has to be a fixed point. For instance an empty multi-line value becomes
    // "k=", and reading "k=" must give "k=" again, or files would change with every save.
    EXPECT_EQ(roundTrip(row.output), row.output) << "second write, " << row.what;
  }
}

TEST(IniDocument, MultiLineValueIsOneItem) {
  const uini::Ini doc = uini::LoadFromBytes("m", "[S]\nk=\"\"\"\n  a  \nb=c\n\"\"\"\n", false);
  const uini::Item* item = doc.Sections[0]->Key("k");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Value, "a\nb=c");
}

// Blanks inside the brackets belong to the name, so looking up "Name" misses "[ Name ]" and
// Section creates a new one behind "[Other]". SetKey replaces the value of an existing key, which
// is why two calls leave the single line "a=2".
TEST(IniDocument, SectionNamesAreExactAndNewOnesGoToTheEnd) {
  uini::Ini doc = uini::LoadFromBytes("m", "[ Name ]\nk=v\n[Other]\n", false);
  EXPECT_EQ(doc.Sections[0]->Name, " Name ");
  uini::Section& added = doc.Section("Name");
  EXPECT_EQ(&added, doc.Sections.back().get());
  added.SetKey("a", "1");
  added.SetKey("a", "2");
  EXPECT_EQ(written(doc), "[ Name ]\nk=v\n[Other]\n[Name]\na=2\n");
}

// Lookup stops at the first "[A]" and finds x=1. In the map the second "[A]" replaces the first as
// a whole instead of merging with it, so x and y are gone, and of its two z lines the later wins:
// {z: 3}.
TEST(IniDocument, DuplicateSectionsFirstForLookupLastForTheMap) {
  const char* input = "[A]\nx=1\ny=1\n[A]\nz=2\nz=3\n";
  uini::Ini doc = uini::LoadFromBytes("m", input, false);
  EXPECT_EQ(doc.Section("A").Key("x")->Value, "1");
  const uini::SKV skv = doc.GetSKV();
  EXPECT_EQ(skv.at("A"), (uini::StringMap{{"z", "3"}}));
  bool complete = false;
  // The direct route from bytes to map has to agree with the route through a document. The flag
  // starts as false so that a true afterwards proves it was set.
  EXPECT_EQ(uini::SKVFromBytes(input, complete), skv);
  EXPECT_TRUE(complete);
}

// The "" entry appears for an empty file or when something stands before the first header. "[A]"
// alone gives no such entry, while a comment above it needs a section to belong to and brings one
// in.
TEST(IniDocument, MapOfAnEmptyFileHasTheNamelessSection) {
  bool complete = false;
  EXPECT_EQ(uini::SKVFromBytes("", complete), (uini::SKV{{"", {}}}));
  EXPECT_EQ(uini::SKVFromBytes("[A]\n", complete), (uini::SKV{{"A", {}}}));
  EXPECT_EQ(uini::SKVFromBytes(";c\n[A]\n", complete), (uini::SKV{{"", {}}, {"A", {}}}));
}

TEST(IniDocument, DeletedItemsAndSectionsAreSkipped) {
  uini::Ini doc = uini::LoadFromBytes("m", "[A]\nx=1\ny=2\n[B]\nz=3\n", false);
  doc.Section("A").Key("x")->Delete();
  doc.Section("B").Delete();
  // Key gives a null pointer for a deleted item just as for one that never existed, so a caller
  // must check it before use.
  EXPECT_EQ(doc.Section("A").Key("x"), nullptr);
  EXPECT_EQ(written(doc), "[A]\ny=2\n");
  EXPECT_EQ(doc.GetSKV(), (uini::SKV{{"A", {{"y", "2"}}}}));
}

// The opening marks must end their line, and the closing marks must stand on a line of their own.
// The two messages differ only in the blank after the colon, which lets the patterns tell which
// rule was broken.
TEST(IniDocument, MalformedMultiLineValuesEndTheProcess) {
  EXPECT_EXIT(uini::LoadFromBytes("m", "[S]\nkey=\"\"\"abc\n", false), ::testing::ExitedWithCode(1), "ключ:key");
  EXPECT_EXIT(uini::LoadFromBytes("m", "[S]\nkey=\"\"\"\nabc\"\"\"\n", false), ::testing::ExitedWithCode(1),
              "ключ: key");
}

// The sink refuses every string, yet a document of a header and a comment reports success. A
// result without an error therefore vouches for the key lines alone.
TEST(IniSerialiser, OnlyKeyLineFailuresAreReported) {
  struct FailingSink final : uini::SW {
    u::Error WriteString(std::string_view) override { return u::Error("disk full"); }
  } sink;
  EXPECT_FALSE(uini::LoadFromBytes("m", "[A]\n;c\n", false).writeIntoStream(sink));
  const u::Error e = uini::LoadFromBytes("m", "[A]\nk=v\n", false).writeIntoStream(sink);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.text(), "disk full");
}

TEST(IniSerialiser, ValuesThatWouldNotReadBackAreRefused) {
  // Written plainly, the first two values would open a multi-line value, and the last two would
  // put closing marks inside one. The writer returns an error instead of producing text that reads
  // back differently.
  for (const char* value : {"\"\"\"", "\"\"\"x", "a\n\"\"\"", "a\nb\"\"\""}) {
    uini::Ini doc;
    doc.Section("A").Append("k", value);
    uini::StringSink sink;
    EXPECT_TRUE(doc.writeIntoStream(sink)) << value;
  }
}

TEST(IniSerialiser, WriteIniSectionUsesBlanksAroundEquals) {
  uini::StringSink sink;
  EXPECT_FALSE(uini::WriteIniSection(sink, "s", uini::StringMap{{"a", "1"}, {"m", "x\ny"}}));
  EXPECT_EQ(sink.text(), "[s]\na = 1\nm = \"\"\"\nx\ny\n\"\"\"\n");
}

using IniFiles = qvtest::TempFolder;

TEST_F(IniFiles, Utf16BigEndianIsWrittenBackLittleEndianWithMark) {
  const std::string text = "[Раздел]\nключ=значение\n";
  std::string big = "\xFE\xFF";
  // The high byte goes first: U+0420 becomes 04 20, in keeping with the FE FF mark in front.
  for (char16_t c : text::Utf8ToUtf16(text)) {
    big += static_cast<char>(c >> 8);
    big += static_cast<char>(c & 0xFF);
  }
  put(path("b.ini"), big);
  auto [doc, error] = uini::Load(path("b.ini"), true);
  ASSERT_FALSE(error);
  EXPECT_EQ(doc.Section("Раздел").Key("ключ")->Value, "значение");
  ASSERT_FALSE(doc.Write());
  EXPECT_EQ(get(path("b.ini")), utf16(text));
}

// A host configuration saved by an editor with a byte-order mark, read as bytes:
// a write keeps its form and its first header at the start of a line.
TEST_F(IniFiles, ByteModeKeepsTheFormItsByteOrderMarkGives) {
  const std::string text = "[Configuration]\nLanguage=rus\n";
  const std::string added = "[Configuration]\nLanguage=rus\n[ContentPlugins]\n0=p.wdx64\n";
  struct Case {
    std::string stored, written;
  };
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBF" + text, "\xEF\xBB\xBF" + added},
      {utf16(text), utf16(added)},
      {text, added},
  };
  for (const Case& c : cases) {
    put(path("vx.ini"), c.stored);
    // Byte mode still honours the mark: the UTF-16 case has to be decoded, or the lookup of
    // "Configuration" would find nothing.
    auto [doc, error] = uini::Load(path("vx.ini"), false);
    ASSERT_FALSE(error);
    EXPECT_EQ(doc.Section("Configuration").Key("Language")->Value, "rus");
    doc.Section("ContentPlugins").Append("0", "p.wdx64");
    ASSERT_FALSE(doc.Write());
    EXPECT_EQ(get(path("vx.ini")), c.written);
  }
}

// A missing file is reported as an error, but the document that comes with it is usable and knows
// its path, so Write can create the file.
TEST_F(IniFiles, MissingFileLoadsEmptyAndWriteCreatesIt) {
  auto [doc, error] = uini::Load(path("new.ini"), false);
  EXPECT_TRUE(error);
  EXPECT_TRUE(doc.Sections.empty());
  doc.Section("A").Append("k", "v");
  ASSERT_FALSE(doc.Write());
  EXPECT_EQ(get(path("new.ini")), "[A]\nk=v\n");
}

TEST_F(IniFiles, EmptyFileIsWrittenBackEmpty) {
  put(path("e.ini"), "");
  auto [doc, error] = uini::Load(path("e.ini"), true);
  ASSERT_FALSE(error);
  // An empty file that exists yields one section, unlike a missing one, which yields none. No "[]"
  // line may be written for it.
  ASSERT_EQ(doc.Sections.size(), 1u);
  ASSERT_FALSE(doc.Write());
  EXPECT_EQ(get(path("e.ini")), "");
}

// Load returns no error for a line over the limit, so only the incomplete flag tells that "[C]"
// was never read. Write refuses such a document, since saving it would lose the rest of the file.
// LoadSKV reports the same case as an error.
TEST_F(IniFiles, OverLongLineStopsTheParseAndTheFileIsNeverWrittenBack) {
  const std::string original = "[A]\nk=v\n[B]\nlong=" + std::string(70000, 'x') + "\n[C]\nz=1\n";
  put(path("long.ini"), original);
  auto [doc, error] = uini::Load(path("long.ini"), false);
  EXPECT_FALSE(error);
  EXPECT_TRUE(doc.incomplete);
  EXPECT_EQ(doc.Sections.size(), 2u);  // A and B, without the long key
  doc.Section("A").SetKey("k", "changed");
  EXPECT_TRUE(doc.Write());
  EXPECT_EQ(get(path("long.ini")), original);
  auto [skv, skvError] = uini::LoadSKV(path("long.ini"));
  EXPECT_TRUE(skvError);
}

TEST_F(IniFiles, LineOfExactlyTheLimitIsRead) {
  const std::string line = "k=" + std::string(65536 - 3, 'x');  // with its "\n": 65536 bytes
  put(path("limit.ini"), "[A]\n" + line + "\n");
  auto [doc, error] = uini::Load(path("limit.ini"), false);
  EXPECT_FALSE(doc.incomplete);
  // The limit includes the line end: 2 bytes of "k=", 65533 of value and 1 of "\n" make 65536,
  // which still passes.
  EXPECT_EQ(doc.Section("A").Key("k")->Value.size(), line.size() - 2);
}

// Two kinds of failure: a path that runs through a plain file, and a value the serialiser refuses.
// In the second case the old file must not have been cut or replaced by the time the refusal
// comes.
TEST_F(IniFiles, FailedWriteLeavesTheOldFile) {
  put(path("blocker"), "a file, not a folder");
  uini::Ini doc;
  doc.Filepath = path("blocker") + "/x.ini";
  doc.Section("A").Append("k", "v");
  EXPECT_TRUE(doc.Write());
  put(path("keep.ini"), "[A]\nk=v\n");
  auto [kept, error] = uini::Load(path("keep.ini"), false);
  kept.Section("A").Append("bad", "\"\"\"x");
  EXPECT_TRUE(kept.Write());
  EXPECT_EQ(get(path("keep.ini")), "[A]\nk=v\n");
}

}  // namespace
