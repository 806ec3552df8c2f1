// The INI document: every line of a file in order, so that a load followed by a
// write changes only what the caller changed. Names and keys compare byte for
// byte; lookups take the first live match.
//
// Written form: UTF-16 LE with FF FE in UTF-16 mode, the bytes as stored
// otherwise; every line ends in "\n"; "[name]" headers (also "[]" for a nameless
// section with items); "key=value"; a value holding "\n" is wrapped in lines of
// three double quotes.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qvpm/u/errors.h"
#include "qvpm/uini/compact_map.h"
#include "qvpm/uini/sink.h"

namespace uini {

using StringMap = std::map<std::string, std::string>;
// Section name to its keys.
using SKV = std::map<std::string, StringMap>;

struct Item {
  std::string Key;  // empty for a line held verbatim (comment, blank, unrecognised)
  std::string Value;
  bool deleted = false;

  void Delete() { deleted = true; }
  // key, " = ", value: for messages.
  std::string String() const { return Key + " = " + Value; }
};

struct Section {
  std::string Name;
  std::vector<std::unique_ptr<Item>> Items;
  bool deleted = false;

  Item& Append(std::string key, std::string value);
  // Live items with a key, in order.
  std::vector<Item*> IterItems() const;
  Item* Key(std::string_view key) const;
  void SetKey(std::string_view key, std::string value);
  std::vector<Item*> FindValue(std::string_view value) const;
  void Clear() { Items.clear(); }
  void Delete() { deleted = true; }
};

std::unique_ptr<Section> MakeSection(std::string name);

struct Ini {
  std::string Filepath;
  std::vector<std::unique_ptr<uini::Section>> Sections;
  bool writeLater = false;
  bool utf16 = false;
  // A file read as bytes that began with the UTF-8 byte-order mark gets it back
  // when written.
  bool utf8Bom = false;
  // Set when the parse stopped early (over-long line, read error): the document
  // lacks the rest of the file, so Write refuses to replace the file with it.
  bool incomplete = false;

  // The first section of that name (deleted ones too); a new empty one appended
  // at the end when there is none.
  uini::Section& Section(std::string_view name);
  void Append(std::unique_ptr<uini::Section> section);
  // Puts `section` (renamed to `name`) in place of the first section of that
  // name; nothing happens when there is none.
  void ReplaceSection(std::string_view name, std::unique_ptr<uini::Section> section);

  // Replaces Filepath atomically with the written form. Errors: an incomplete
  // document, a key or value that would not read back, the file system's.
  u::Error Write() const;
  // The written form into a sink; returns the first failed key line.
  u::Error writeIntoStream(SW& sink) const;
  SKV GetSKV() const;
};

// Reads and parses a file. When it cannot be opened: an empty document (with
// path and mode set) and the open error. A file read as bytes keeps the form
// its byte-order mark gives: UTF-16 (FF FE or FE FF) is read and written as
// UTF-16, a UTF-8 mark is kept in front of the first line. Parse problems give no error: an
// over-long line or a read error prints " Ini read failed!: <reason>" and marks
// the document incomplete; a malformed multi-line value ends the process.
std::pair<Ini, u::Error> Load(const std::string& path, bool utf16);

// The same parse from bytes already in memory (`path` is only stored). With
// `malformed`, a malformed multi-line value stops the parse (the document is
// incomplete) instead of ending the process.
Ini LoadFromBytes(const std::string& path, std::string_view bytes, bool utf16, std::string* malformed = nullptr);

// Load in byte mode and GetSKV, without keeping the document. Errors: the open
// error, or "<path>: read incomplete" when the parse stopped early.
std::pair<SKV, u::Error> LoadSKV(const std::string& path);
SKV SKVFromBytes(std::string_view bytes, bool& complete, std::string* malformed = nullptr);

// "[name]" then "key = value" per entry, multi-line values wrapped; returns the
// first failed write, the header's included.
u::Error WriteIniSection(SW& sink, std::string_view name, const StringMap& map);
u::Error WriteIniSection(SW& sink, std::string_view name, const CompactMap& map);

}  // namespace uini
