// Fetching and unpacking one package archive, named on the servers by its SHA-1.
#pragma once
#include <string>

#include "qvpm/fileman/zipdir.h"

namespace fileman {

// Downloads the archive `sha1` from the sources into a temporary file (removed
// on every path), checks that its digest equals `sha1` byte for byte and
// unpacks it below `destination`. The names are the archive's entry names, then
// their parent folders (backslashes, each once). Errors: that of the list
// download ("не удалось скачать файл"), "не сопадает хэш!", and "не удалось
// распаковать файл" with the names extracted so far.
UnzipResult DownloadAndUnpack(const std::string& sha1, const std::string& destination, u::StringList& sources,
                              bool overwrite);

// Appends to `names` the parent folders of its current elements, in the form
// the Windows build writes ("a/b/c.txt" gives "a\b" and "a"), each once.
void AppendParentFolders(u::StringList& names);

}  // namespace fileman
