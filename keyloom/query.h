// Keyloom's query on the Windows profile API.
#pragma once
#include <string>

#include "keyloom/arguments.h"

namespace keyloom {

inline constexpr int kExitNoFileName = 87;  // ERROR_INVALID_PARAMETER
inline constexpr int kExitMoreData = 122;   // ERROR_INSUFFICIENT_BUFFER
inline constexpr int kExitNotFound = 13;    // ERROR_INVALID_DATA
inline constexpr std::size_t kResultSize = 65536;

// Runs the whole program on examined arguments. Everything it prints is appended to
// `out`; the result is the exit code: 0 printed, 1 help, 87 no file name, the Windows
// error of the file lookup ("File Not Found: "), 122 buffer too small, 13 not found.
int RunQuery(const Arguments& args, const std::string& program, std::string& out);

}  // namespace keyloom
