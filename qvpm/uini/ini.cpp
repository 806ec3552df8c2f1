/*
 * Turns the bytes of an INI file into an editable document or a plain map of sections, and writes
 * both forms out again. A load settles the byte-order mark first, then the parser sends its lines
 * as events to a builder, which needs one closing call after the parse to hand over the last
 * section. Deleting in a document just sets a flag; lookups of items, the map form and the writer
 * pass over what is flagged.
 */
#include "qvpm/uini/ini.h"

#include <algorithm>

#include "qvpm/uini/fsys.h"
#include "qvpm/uini/readwrite.h"

namespace uini {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Builds the document from the parser's lines. A section joins the document when
// the next header comes, if it has a name or an item; the last one always joins.
class DocumentBuilder final : public IniEvents {
 public:
  // The nameless first section takes the lines that stand before any header.
  explicit DocumentBuilder(Ini& doc) : doc_(doc), current_(MakeSection("")) {}

  void header(std::string_view name) override {
    // A file that opens with "[A]" leaves the nameless first section empty, and it is dropped
    // here; a comment above "[A]" is an item and keeps it.
    if (!current_->Name.empty() || !current_->Items.empty()) {
      doc_.Sections.push_back(std::move(current_));
    }
    current_ = MakeSection(std::string(name));
  }
  void keyless(std::string_view line) override { current_->Append("", std::string(line)); }
  void keyed(std::string_view key, std::string_view value) override {
    current_->Append(std::string(key), std::string(value));
  }
  // Call it once, after the parse: it gives `current_` away, and a later event would find no
  // section. An empty file yields one nameless, empty section.
  void finish() { doc_.Sections.push_back(std::move(current_)); }

 private:
  Ini& doc_;
  std::unique_ptr<Section> current_;
};

// The map form of the same rules: a later section of the same name replaces the
// keys of an earlier one, a later duplicate key wins.
class MapBuilder final : public SectionEvents {
 public:
  explicit MapBuilder(SKV& skv) : skv_(skv) {}

 private:
  void entry(std::string_view key, std::string_view value) override {
    keys_.insert_or_assign(std::string(key), std::string(value));
  }
  void sectionEnd(const std::string& name) override {
    skv_.insert_or_assign(name, std::move(keys_));
    // A moved-from map has no promised content, so it is emptied before the next section's keys
    // arrive.
    keys_.clear();
  }

  SKV& skv_;
  StringMap keys_;
};

bool isLive(const std::unique_ptr<Item>& item) { return !item->deleted; }

}  // namespace

// Each item has its own allocation, so the returned reference stays valid while `Items` grows,
// until that item is removed.
Item& Section::Append(std::string key, std::string value) {
  Items.push_back(std::make_unique<Item>(Item{std::move(key), std::move(value), false}));
  return *Items.back();
}

std::vector<Item*> Section::IterItems() const {
  std::vector<Item*> live;
  for (const auto& item : Items) {
    if (isLive(item) && !item->Key.empty()) {
      live.push_back(item.get());
    }
  }
  return live;
}

// Lines held verbatim have an empty key and are passed over, so a search for "" gives null.
Item* Section::Key(std::string_view key) const {
  for (const auto& item : Items) {
    if (isLive(item) && !item->Key.empty() && item->Key == key) {
      return item.get();
    }
  }
  return nullptr;
}

// Changes the first live match and leaves later duplicates as they are. A deleted item is not
// revived: the key is then appended as a new item at the end.
void Section::SetKey(std::string_view key, std::string value) {
  if (Item* item = Key(key)) {
    item->Value = std::move(value);
    return;
  }
  Append(std::string(key), std::move(value));
}

std::vector<Item*> Section::FindValue(std::string_view value) const {
  std::vector<Item*> found;
  for (Item* item : IterItems()) {
    if (item->Value == value) {
      found.push_back(item);
    }
  }
  return found;
}

std::unique_ptr<Section> MakeSection(std::string name) {
  auto section = std::make_unique<Section>();
  section->Name = std::move(name);
  return section;
}

// The reference survives the growth of `Sections`, but not a ReplaceSection of the same section. A
// deleted section found here keeps its flag, so what is added to it is not written.
Section& Ini::Section(std::string_view name) {
  for (const auto& section : Sections) {
    if (section->Name == name) {
      return *section;
    }
  }
  Sections.push_back(MakeSection(std::string(name)));
  return *Sections.back();
}

void Ini::Append(std::unique_ptr<uini::Section> section) { Sections.push_back(std::move(section)); }

void Ini::ReplaceSection(std::string_view name, std::unique_ptr<uini::Section> section) {
  for (auto& existing : Sections) {
    if (existing->Name == name) {
      // `name` is copied before the old section is destroyed, as it may be a view of that
      // section's own name. References to the old section and its items end here.
      section->Name = std::string(name);
      existing = std::move(section);
      return;
    }
  }
}

u::Error Ini::writeIntoStream(SW& sink) const {
  std::string line;
  for (const auto& section : Sections) {
    const bool hasLiveItems = std::any_of(section->Items.begin(), section->Items.end(), isLive);
    // A named section whose items are all deleted still gets its header; a nameless one without
    // live items writes nothing, not even "[]".
    if (section->deleted || (section->Name.empty() && !hasLiveItems)) {
      continue;
    }
    line.clear();
    if (!FormatHeaderLine(line, section->Name)) {
      return u::Error("ini: section name cannot be written: " + section->Name);
    }
    // Only a key line's failed write is reported; the others are let go.
    (void)sink.WriteString(line);
    for (const auto& item : section->Items) {
      if (item->deleted) {
        continue;
      }
      line.clear();
      if (item->Key.empty()) {
        (void)sink.WriteString(item->Value + "\n");
        continue;
      }
      // The check comes line by line, so earlier lines have already gone to the sink when a key is
      // refused.
      if (!FormatKeyLine(line, item->Key, "=", item->Value)) {
        return u::Error("ini: key cannot be written as read: " + item->Key);
      }
      if (u::Error e = sink.WriteString(line)) {
        return e;
      }
    }
  }
  return {};
}

u::Error Ini::Write() const {
  u::Debug("save ini:", Filepath);
  // Tested before the writer is opened, so a partly read document never gets as far as the file.
  if (incomplete) {
    return u::Error("ini " + Filepath + " was not read to its end; it is left as it was");
  }
  auto writer = OpenStringWriter(Filepath, utf16);
  // The mark is three raw bytes of the byte form, so it is left out when the document is written
  // as UTF-16.
  if (utf8Bom && !utf16) {
    (void)writer->WriteString(kUtf8Bom);
  }
  // On an error the writer is dropped without Close.
  if (u::Error e = writeIntoStream(*writer)) {
    return e;
  }
  return writer->Close();
}

SKV Ini::GetSKV() const {
  SKV skv;
  for (const auto& section : Sections) {
    if (section->deleted) {
      continue;
    }
    // Starting from an empty map makes a later section of the same name replace the earlier one,
    // as MapBuilder does: [A] x=1 followed by [A] y=2 leaves just y.
    StringMap& keys = skv.insert_or_assign(section->Name, StringMap{}).first->second;
    for (const Item* item : section->IterItems()) {
      keys.insert_or_assign(item->Key, item->Value);
    }
  }
  return skv;
}

namespace {

// The form a byte-mode file announces with its byte-order mark: UTF-16, or a
// UTF-8 mark that is no part of the first line.
struct ByteForm {
  // A view into the caller's bytes, which must live until the parse is over.
  std::string_view text;  // what to parse
  bool utf16 = false;
  bool utf8Bom = false;
};

// A UTF-8 mark is cut off, so a first line "[A]" is seen as a header. A UTF-16 mark stays in the
// text and just switches the mode; when UTF-16 was asked for, the bytes pass through unchanged.
ByteForm byteForm(std::string_view bytes, bool utf16) {
  if (utf16) {
    return {bytes, true, false};
  }
  if (bytes.starts_with(kUtf8Bom)) {
    return {bytes.substr(kUtf8Bom.size()), false, true};
  }
  return {bytes, bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"), false};
}

std::string_view takeByteOrderMark(std::string_view bytes, Ini& doc) {
  const ByteForm form = byteForm(bytes, doc.utf16);
  doc.utf16 = form.utf16;
  doc.utf8Bom = form.utf8Bom;
  return form.text;
}

}  // namespace

Ini LoadFromBytes(const std::string& path, std::string_view bytes, bool utf16, std::string* malformed) {
  Ini doc;
  doc.Filepath = path;
  doc.utf16 = utf16;
  // Has to come before the parse: it may switch `doc.utf16`, which the parse here and a later
  // Write both go by.
  bytes = takeByteOrderMark(bytes, doc);
  DocumentBuilder builder(doc);
  doc.incomplete = !parseFileBytes(bytes, doc.utf16, u::Error(), builder, malformed);
  builder.finish();
  return doc;
}

std::pair<Ini, u::Error> Load(const std::string& path, bool utf16) {
  Ini doc;
  doc.Filepath = path;
  doc.utf16 = utf16;
  std::string bytes;
  const fsys::ReadOutcome read = fsys::ReadWhole(path, bytes);
  if (read.openError) {
    return {std::move(doc), read.openError};
  }
  const std::string_view text = takeByteOrderMark(bytes, doc);
  DocumentBuilder builder(doc);
  // After a read error the bytes that did arrive are still parsed; the error is handed on to the
  // parser.
  doc.incomplete = !parseFileBytes(text, doc.utf16, read.readError, builder);
  builder.finish();
  return {std::move(doc), u::Error()};
}

SKV SKVFromBytes(std::string_view bytes, bool& complete, std::string* malformed) {
  SKV skv;
  MapBuilder builder(skv);
  const ByteForm form = byteForm(bytes, false);
  complete = parseFileBytes(form.text, form.utf16, u::Error(), builder, malformed);
  // Needed after a stopped parse too.
  builder.endOfFile();
  return skv;
}

std::pair<SKV, u::Error> LoadSKV(const std::string& path) {
  std::string bytes;
  const fsys::ReadOutcome read = fsys::ReadWhole(path, bytes);
  if (read.openError) {
    return {SKV{}, read.openError};
  }
  SKV skv;
  MapBuilder builder(skv);
  const ByteForm form = byteForm(bytes, false);
  const bool complete = parseFileBytes(form.text, form.utf16, read.readError, builder);
  builder.endOfFile();
  // The map goes back along with the error, holding what was parsed up to the stop.
  if (!complete) {
    return {std::move(skv), u::Error(path + ": read incomplete")};
  }
  return {std::move(skv), u::Error()};
}

namespace {

// The section is gathered in one string and written once, so a refused name or key leaves nothing
// of it in the sink. Name "A" with x set to 1 gives "[A]", then "x = 1".
template <typename Map>
u::Error writeSection(SW& sink, std::string_view name, const Map& map) {
  std::string line;
  if (!FormatHeaderLine(line, name)) {
    return u::Error("ini: section name cannot be written: " + std::string(name));
  }
  for (const auto& [key, value] : map) {
    if (!FormatKeyLine(line, key, " = ", value)) {
      return u::Error("ini: key cannot be written as read: " + std::string(key));
    }
  }
  return sink.WriteString(line);
}

}  // namespace

u::Error WriteIniSection(SW& sink, std::string_view name, const StringMap& map) {
  return writeSection(sink, name, map);
}

u::Error WriteIniSection(SW& sink, std::string_view name, const CompactMap& map) {
  return writeSection(sink, name, map);
}

}  // namespace uini
