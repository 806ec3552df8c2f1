// Output of the package manager's text lines. On a Windows console the UTF-8 text
// is shown with WriteConsoleW; redirected (the front end reads a pipe) it goes out
// as UTF-8 bytes. Errors in writing are ignored.
#pragma once
#include <string_view>

namespace u {

void WriteOut(std::string_view utf8);
void WriteErr(std::string_view utf8);

}  // namespace u
