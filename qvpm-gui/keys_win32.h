// The window's keys, taken from the message loop before any control sees them.
#pragma once
#include <windows.h>

#include "qvpm-gui/app_win32.h"

namespace qvgui {

// True when the key was the window's and is done with.
bool HandleKey(App& app, const MSG& message);

}  // namespace qvgui
