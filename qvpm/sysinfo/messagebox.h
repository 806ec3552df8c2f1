// The package manager's only graphical element: a warning box with OK and Cancel.
// Natively the box is a prompt on the terminal; without a terminal the answer is Cancel.
#pragma once
#include <string>

namespace sysinfo {

// True when the user chose OK.
bool MessageBoxOkCancel(const std::string& caption, const std::string& text);
// Any answer but OK ends the program with exit code 1.
void MessageBoxOkOrExit(const std::string& caption, const std::string& text);

}  // namespace sysinfo
