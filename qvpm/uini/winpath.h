// Windows paths as the package manager writes them, on every platform: joined
// with backslashes and cleaned the way the Windows build's path functions do.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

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

}  // namespace uini::winpath
