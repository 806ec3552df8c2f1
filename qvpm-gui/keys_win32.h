// The window's keys, taken from the message loop before any control sees them.
#pragma once
#include <windows.h>

#include "qvpm-gui/app_win32.h"

namespace qvgui {

// True when the key was the window's and is done with.
bool HandleKey(App& app, const MSG& message);

// Whether a message only types into the filter's text, so that the list may wait for
// the next one: the keys of the window (Ins, Enter, Down, F5, Esc, chords) act on the
// list and so must find it filtered.
bool TypingIntoFilter(const App& app, const MSG& message);

// Whether another such message is already waiting in the queue.
bool MoreTypingWaits(const App& app);

}  // namespace qvgui
