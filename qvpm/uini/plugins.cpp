/*
 * Adds and removes plug-in entries in an INI document held in memory and keeps the 64-bit
 * companion sections in step. File-system and packer entries are edited directly as section items,
 * while content and lister lists are loaded into an EnumList, changed and written back. The
 * file-system companion is simply emptied; the others are rebuilt from the main section as it then
 * stands, so the rebuild has to follow the edit. Looking up a main section creates it when it is
 * missing.
 */
#include "qvpm/uini/plugins.h"

#include "qvpm/u/console.h"
#include "qvpm/u/utils.h"
#include "qvpm/uini/enumerated.h"

namespace uini {
namespace {

constexpr std::string_view kFileSystem = "FileSystemPlugins";
constexpr std::string_view kFileSystem64 = "FileSystemPlugins64";
constexpr std::string_view kPacker = "PackerPlugins";
constexpr std::string_view kPacker64 = "PackerPlugins64";
constexpr std::string_view kContent = "ContentPlugins";
constexpr std::string_view kLister = "ListerPlugins";

// Whether a live item has exactly this key and value.
bool hasItem(const Section& section, std::string_view key, std::string_view value) {
  for (const Item* item : section.IterItems()) {
    if (item->Key == key && item->Value == value) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The value alone decides whether the plug-in is listed: the same path under another name adds
// nothing. The first reference stays good although the second lookup may add a section, since
// sections are held by pointer. The companion is emptied in either case.
void AppendFSPlugin(Ini& doc, const std::string& name, const std::string& path) {
  const std::string quoted = quoteIfNot(path);
  Section& plugins = doc.Section(kFileSystem);
  Section& companion = doc.Section(kFileSystem64);
  // A path already listed (a registration repeated after an interrupted run) is not added twice.
  if (plugins.FindValue(quoted).empty()) {
    plugins.Append(name, quoted);
  }
  companion.Clear();
}

// The path is quoted the way AppendFSPlugin stores it, because FindValue compares byte for byte.
// Without a match nothing is deleted, yet the companion is still emptied.
void RemoveFSPlugin(Ini& doc, const std::string& path) {
  const std::string quoted = quoteIfNot(path);
  Section& plugins = doc.Section(kFileSystem);
  Section& companion = doc.Section(kFileSystem64);
  const std::vector<Item*> found = plugins.FindValue(quoted);
  if (found.size() > 1) {
    u::WriteOut("warn: Найдено несколько одинаковых плагинов: " + quoted + "\n");
  }
  for (Item* item : found) {
    item->Delete();
  }
  companion.Clear();
}

void AppendPackerPlugin(Ini& doc, const std::string& path, std::string_view spec) {
  Section& plugins = doc.Section(kPacker);
  for (const std::string& word : u::Split(spec, " ")) {
    const u::StringList pieces = u::Split(word, ",");
    const std::string key = pieces.empty() ? std::string() : pieces[0];
    if (key.empty()) {
      continue;  // a doubled blank gives no extension (an empty key would not read back)
    }
    // For the spec "zip,255 7z" and a path P this stores zip with the value "255,P" and 7z with
    // the value "P".
    const std::string value = pieces.size() >= 2 ? pieces[1] + "," + path : path;
    if (!hasItem(plugins, key, value)) {
      plugins.Append(key, value);
    }
  }
  reEnumerateExtensions(doc);
}

// Matches both value forms that AppendPackerPlugin stores: the path alone, or the path as the
// second piece, whatever the first piece is.
std::vector<Item*> FindPackerByPath(const Section& section, std::string_view path) {
  std::vector<Item*> found;
  for (Item* item : section.IterItems()) {
    const u::StringList pieces = u::Split(item->Value, ",");
    const bool onePiece = pieces.size() == 1 && pieces[0] == path;
    const bool secondPiece = pieces.size() >= 2 && pieces[1] == path;
    if (onePiece || secondPiece) {
      found.push_back(item);
    }
  }
  return found;
}

// One plug-in may serve several extensions, so each match is deleted. The rebuild comes
// afterwards, when IterItems no longer returns the deleted items.
void RemovePackerPlugin(Ini& doc, const std::string& path) {
  for (Item* item : FindPackerByPath(doc.Section(kPacker), path)) {
    item->Delete();
  }
  reEnumerateExtensions(doc);
}

// Live keys zip and 7z, in that order, give "zip*7z*"; a key held by two items appears twice. With
// no live key exts is set to an empty string, so the old list does not linger.
void reEnumerateExtensions(Ini& doc) {
  std::string exts;
  for (const Item* item : doc.Section(kPacker).IterItems()) {
    exts += item->Key + "*";
  }
  doc.Section(kPacker64).SetKey("exts", std::move(exts));
}

void reEnumerate64(Ini& doc, std::string_view name) {
  const EnumList list = LoadEnumListFromSection(doc.Section(name));
  // Starting from a fresh section drops stale numbers: entries 0 and 1 give 0=1 and 1=1. It needs
  // no name here, as ReplaceSection sets it, or discards the section when there is no companion to
  // replace.
  auto companion = MakeSection("");
  for (const auto& [number, values] : list.nkv) {
    if (number >= 0) {
      companion->Append(std::to_string(number), "1");
    }
  }
  doc.ReplaceSection(std::string(name) + "64", std::move(companion));
}

void appendEnumPlugin(Ini& doc, std::string_view name, const PluginEntry& entry) {
  EnumList list = LoadEnumListFromSection(doc.Section(name));
  if (list.FindByPath(entry.Path) >= 0) {
    return;  // already listed: the document stays as it is
  }
  // The entry's path is stored under the empty key, with detect as a named value beside it, left
  // out when empty.
  StringMap values{{"", entry.Path}};
  if (!entry.Detect.empty()) {
    values.emplace("detect", quoteIfNot(entry.Detect));
  }
  appendNoEmpty(values, "flags", entry.Flags);
  if (entry.First) {
    list.InsertFirst(std::move(values));
  } else {
    list.Append(std::move(values));
  }
  list.WriteToIni(doc, name);
  // Reads the section from the document again, not from `list`, so it has to come after
  // WriteToIni.
  reEnumerate64(doc, name);
}

void removeEnumPlugin(Ini& doc, std::string_view name, const std::string& path) {
  EnumList list = LoadEnumListFromSection(doc.Section(name));
  // A path that is not listed ends the call before the write and the rebuild, so both sections
  // keep their entries.
  if (u::Error e = list.FindByPathAndDelete(path)) {
    u::Warn(e, "plugins.ini:");
    return;
  }
  list.WriteToIni(doc, name);
  reEnumerate64(doc, name);
}

// Flags are empty and First is false, so a new entry goes to the end of the list.
void AppendContentPlugin(Ini& doc, const std::string& path, const std::string& detect) {
  appendEnumPlugin(doc, kContent, PluginEntry{path, detect, "", false});
}
void RemoveContentPlugin(Ini& doc, const std::string& path) { removeEnumPlugin(doc, kContent, path); }
void AppendListerPlugin(Ini& doc, const std::string& path, const std::string& detect) {
  appendEnumPlugin(doc, kLister, PluginEntry{path, detect, "", false});
}
void RemoveListerPlugin(Ini& doc, const std::string& path) { removeEnumPlugin(doc, kLister, path); }

}  // namespace uini
