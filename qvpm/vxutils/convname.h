// Names in the masked and escaped form that "convname" prints.
#pragma once
#include <string>
#include <string_view>

namespace vxutils {

// Each character: its Windows-1251 byte (or the low eight bits of its code
// point), combined with the deployment's name mask; results of 32 or less gain
// 128; a backslash and the bytes 127..191 are written as "\" and octal, others
// as their Windows-1251 character in UTF-8. Ends with "\n".
std::string ConvertName(std::string_view name, unsigned char mask);

// Writes ConvertName of the name with the deployment's mask to standard output.
void Convname(std::string_view name);

}  // namespace vxutils
