// The page's template, style sheet and script, built into the program from
// tools/qvrepo/page/ (generated source: page_assets.cpp.in).
#pragma once
#include <string_view>

namespace qvrepo {

// Holds the markers {{policy}}, {{style}}, {{catalogue}} and {{script}}, each once.
extern const std::string_view kPageTemplate;
extern const std::string_view kPageStyle;
extern const std::string_view kPageScript;

}  // namespace qvrepo
