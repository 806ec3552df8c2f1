// Win32 threads started the one way (common/thread/start_thread.h), for a thread
// that needs what std::thread cannot give it: a stack of its own size, or an end
// that gives its module back.
#pragma once
#include <windows.h>

#include <functional>

#include "common/win32/wide.h"

namespace win32 {

struct ThreadOptions {
  // Address space reserved for the thread's stack; 0 takes the program's default.
  SIZE_T stackReserve = 0;
  // Given back after the work with FreeLibraryAndExitThread, so the thread may
  // hold the module its code lives in until its last line (a plug-in's thread).
  HMODULE releaseAtEnd = nullptr;
};

// Starts `work` on a new thread under qv::RunGuarded: nothing it throws leaves
// the thread. Returns the thread's handle, empty when no thread was had; then
// `inTurn` (by default the work) has run here, as qv::StartGuarded says, and
// `releaseAtEnd` is still the caller's.
UniqueHandle StartThread(const ThreadOptions& options, const std::function<void()>& work,
                         const std::function<void()>& inTurn = nullptr);

}  // namespace win32
