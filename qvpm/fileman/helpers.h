// Small text functions of the package: exclusion lists for removal and the
// base name of an URL.
#pragma once
#include <string>
#include <string_view>

#include "qvpm/u/utils.h"

namespace fileman {

// The text cut at every comma, each piece trimmed of white space and lower-cased.
u::StringList SplitList(std::string_view text);

// False for an empty list or text; otherwise whether the lower-cased text
// begins with one of the non-empty prefixes (compared as given).
bool StartsWithL(const u::StringList& prefixes, std::string_view text);

// The URL's last path element: trailing slashes removed, then what follows the
// last slash. Only slashes: "/"; empty: ".". A query belongs to the element.
std::string UrlBaseName(std::string_view url);

}  // namespace fileman
