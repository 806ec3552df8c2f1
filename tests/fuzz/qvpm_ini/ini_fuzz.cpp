// The INI document in both modes, its map form, the plug-in lists, the numbered
// association section and bar files. The first byte chooses the mode and the
// part; the rest is the file. Checks: nothing crashes or hangs, the written form
// reads back to itself, and the map form equals the document's.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qvpm/pkgman/vx_bar.h"
#include "qvpm/uini/enumerated.h"
#include "qvpm/uini/plugins.h"
#include "qvpm/uini/readwrite.h"
#include "qvpm/vxutils/numini.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::string written(const uini::Ini& doc, bool& refused) {
  uini::StringSink sink;
  refused = static_cast<bool>(doc.writeIntoStream(sink));
  return sink.text();
}

// The map form of what the writer keeps: a nameless section without items is
// not written, so reading back lacks it (and the keys of an earlier nameless
// section that it replaced in the map come back).
uini::SKV skvAsWritten(const uini::Ini& doc) {
  uini::SKV skv;
  for (const auto& section : doc.Sections) {
    if (section->deleted || (section->Name.empty() && section->Items.empty())) {
      continue;
    }
    uini::StringMap& keys = skv.insert_or_assign(section->Name, uini::StringMap{}).first->second;
    for (const uini::Item* item : section->IterItems()) {
      keys.insert_or_assign(item->Key, item->Value);
    }
  }
  return skv;
}

void checkRoundTrip(const uini::Ini& doc) {
  bool refused = false;
  const std::string first = written(doc, refused);
  if (refused || doc.incomplete) {
    return;
  }
  std::string malformed;
  const uini::Ini again = uini::LoadFromBytes("again", first, false, &malformed);
  require(malformed.empty() && !again.incomplete);
  require(written(again, refused) == first);
  require(skvAsWritten(again) == skvAsWritten(doc));
}

bool enumerable(const uini::Ini& doc) {
  for (const auto& section : doc.Sections) {
    uini::EnumList list;
    std::string bad;
    if ((section->Name == "ContentPlugins" || section->Name == "ListerPlugins") &&
        !uini::TryLoadEnumList(*section, list, bad)) {
      return false;
    }
  }
  return true;
}

void pluginLists(uini::Ini& doc) {
  if (!enumerable(doc)) {
    return;
  }
  uini::AppendContentPlugin(doc, "C:\\p\\c.wdx64", "EXT=\"TXT\"");
  uini::RemoveContentPlugin(doc, "c");
  uini::appendEnumPlugin(doc, "ListerPlugins", {"L", "", "3", true});
  uini::RemoveListerPlugin(doc, "L");
  uini::AppendPackerPlugin(doc, "P", "zip,255 7z  rar");
  uini::RemovePackerPlugin(doc, "P");
  uini::AppendFSPlugin(doc, "Net", "N");
  uini::RemoveFSPlugin(doc, "x");
  checkRoundTrip(doc);
}

void associations(uini::Ini& doc) {
  uini::NumKV list = vxutils::ParseNumbered(doc.Section("Associations"));
  list.Append({{"", "*.txt"}, {"_open", "x"}});
  std::erase_if(list, [](const auto& entry) { return entry.first % 3 == 0; });
  vxutils::StoreNumbered(doc, list);
  checkRoundTrip(doc);
}

void bar(uini::Ini doc) {
  pkgman::Bar b = pkgman::BarFromDocument(std::move(doc));
  const auto p = pkgman::NewPackage("p", {{"param", "-x"}}, nullptr);
  b.AddPkg(*p).AddCat({"c", "C", "i"}).RemovePkg(*p);
  b.Store();
  bool refused = false;
  const std::string first = written(b.doc, refused);
  if (refused || b.doc.incomplete) {
    return;
  }
  pkgman::Bar again = pkgman::BarFromDocument(uini::LoadFromBytes("again", first, false));
  again.Store();
  require(written(again.doc, refused) == first);
}

// Every event of a parse in one string, to compare two parses.
class Recorder final : public uini::IniEvents {
 public:
  void header(std::string_view name) override { text.append("H").append(name).push_back('\0'); }
  void keyless(std::string_view line) override { text.append("L").append(line).push_back('\0'); }
  void keyed(std::string_view key, std::string_view value) override {
    text.append("K").append(key).append("=").append(value).push_back('\0');
  }
  std::string text;
};

// The file fed in pieces of 1 to 16 bytes (sizes taken from the file itself)
// parses exactly as the whole file does.
void checkPiecewise(std::string_view bytes) {
  Recorder whole;
  std::string malformedWhole;
  const u::Error wholeStop = uini::loadReader(bytes, whole, &malformedWhole);
  Recorder pieces;
  std::string malformedPieces;
  uini::ChunkedParser parser(pieces, &malformedPieces);
  for (std::size_t at = 0, i = 0; at < bytes.size(); ++i) {
    const std::size_t piece = 1 + static_cast<unsigned char>(bytes[i % bytes.size()]) % 16;
    parser.feed(bytes.substr(at, piece));
    at += piece;
  }
  const u::Error piecesStop = parser.finish(u::Error());
  require(whole.text == pieces.text && malformedWhole == malformedPieces);
  require(wholeStop.text() == piecesStop.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const bool utf16 = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string malformed;
  uini::Ini doc = uini::LoadFromBytes("f.ini", bytes, utf16, &malformed);
  checkRoundTrip(doc);
  if (!utf16) {
    bool complete = false;
    std::string malformedToo;
    const uini::SKV skv = uini::SKVFromBytes(bytes, complete, &malformedToo);
    require(malformedToo == malformed && complete == !doc.incomplete);
    require(!complete || skv == doc.GetSKV());
    checkPiecewise(bytes);
  }
  if (doc.incomplete) {
    return 0;
  }
  switch ((data[0] >> 1) % 3) {
    case 0: pluginLists(doc); break;
    case 1: associations(doc); break;
    default: bar(std::move(doc)); break;
  }
  return 0;
}
