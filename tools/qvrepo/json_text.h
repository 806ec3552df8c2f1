// JSON text for data that web pages embed: strings quoted and escaped so that
// the result is valid UTF-8 and safe inside an HTML <script> element.
#pragma once
#include <string>
#include <string_view>

namespace qvrepo {

// Appends `text` as a JSON string literal. Bytes that are not valid UTF-8
// become U+FFFD; control characters, '"' and '\\' are escaped as JSON asks;
// '<', '>', '&', U+2028 and U+2029 are written as \u escapes too, so the text
// can neither close a <script> element nor open a comment in it.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace qvrepo
