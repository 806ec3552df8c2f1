// The host's plug-in lists in vxmain.ini: file-system, packer, content and
// lister plug-ins with their 64-bit companion sections. Every operation changes
// the loaded document only; the caller writes it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "qvpm/uini/ini.h"

namespace uini {

struct PluginEntry {
  std::string Path;
  std::string Detect;
  std::string Flags;
  bool First = false;  // insert as entry 0 instead of appending
};

// Every Append leaves an entry that is already listed alone (a repeated
// registration adds nothing): the same quoted path for a file-system plug-in,
// the same extension key and value for a packer, the same path in a numbered list.

// FileSystemPlugins: name = "path"; FileSystemPlugins64 is emptied.
void AppendFSPlugin(Ini& doc, const std::string& name, const std::string& path);
// Deletes every item holding the quoted path (a warning on standard output when
// there are several); FileSystemPlugins64 is emptied.
void RemoveFSPlugin(Ini& doc, const std::string& path);

// PackerPlugins: one key per word of `spec` ("zip,255 7z"); exts rebuilt.
void AppendPackerPlugin(Ini& doc, const std::string& path, std::string_view spec);
void RemovePackerPlugin(Ini& doc, const std::string& path);
std::vector<Item*> FindPackerByPath(const Section& section, std::string_view path);
// PackerPlugins64 exts = every PackerPlugins key followed by "*".
void reEnumerateExtensions(Ini& doc);

void AppendContentPlugin(Ini& doc, const std::string& path, const std::string& detect);
void RemoveContentPlugin(Ini& doc, const std::string& path);
void AppendListerPlugin(Ini& doc, const std::string& path, const std::string& detect);
void RemoveListerPlugin(Ini& doc, const std::string& path);

void appendEnumPlugin(Ini& doc, std::string_view name, const PluginEntry& entry);
// Removes one entry of that path; a missing one is a warning "plugins.ini:".
void removeEnumPlugin(Ini& doc, std::string_view name, const std::string& path);
// name + "64" gets n=1 for every entry number of `name`, when it exists.
void reEnumerate64(Ini& doc, std::string_view name);

}  // namespace uini
