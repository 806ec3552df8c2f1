// Windows paths as the package manager writes them, on every platform: joined
// with backslashes and cleaned the way the Windows build's path functions do.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace uini::winpath {

// Forward slashes become backslashes, doubled separators collapse, "." and ".."
// are resolved; an empty result is ".".
std::string Clean(std::string_view path);

// The non-empty elements joined with backslashes and cleaned; "" when all are empty.
std::string Join(std::initializer_list<std::string_view> elements);

// Everything before the last element, cleaned ("." when there is no separator).
std::string Dir(std::string_view path);

// The last element after trailing separators are dropped.
std::string Base(std::string_view path);

// Length of the volume that begins the path: 2 for "C:", the whole
// "\\server\share" of a network path, 0 when there is none.
size_t VolumeLength(std::string_view path);

// The folders to create, outermost first, for the folder `path` to exist: every
// prefix that ends before a separator or at the end, after the volume (a drive
// or a network share cannot be created). "C:\a\b" gives "C:\a", "C:\a\b".
std::vector<std::string> FolderChain(std::string_view path);

}  // namespace uini::winpath
