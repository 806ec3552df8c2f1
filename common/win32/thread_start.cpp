#include "common/win32/thread_start.h"

#include <memory>
#include <utility>

#include "common/thread/start_thread.h"

namespace win32 {
namespace {

// What the new thread owns: its guarded body, and the module to give back.
struct Start {
  std::function<void()> body;
  HMODULE releaseAtEnd = nullptr;
};

DWORD WINAPI ThreadMain(LPVOID param) {
  HMODULE release = nullptr;
  {
    const std::unique_ptr<Start> start(static_cast<Start*>(param));
    release = start->releaseAtEnd;
    start->body();  // RunGuarded: nothing comes out of it
  }                 // the work's copy is gone before the module may be
  if (release) {
    FreeLibraryAndExitThread(release, 0);
  }
  return 0;
}

}  // namespace

UniqueHandle StartThread(const ThreadOptions& options, const std::function<void()>& work,
                         const std::function<void()>& inTurn) {
  UniqueHandle thread;
  qv::StartGuarded(
      [&](std::function<void()> body) {
        auto start = std::make_unique<Start>(Start{std::move(body), options.releaseAtEnd});
        const DWORD flags = options.stackReserve ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0;
        HANDLE handle = CreateThread(nullptr, options.stackReserve, ThreadMain, start.get(), flags, nullptr);
        if (!handle) {
          return false;
        }
        start.release();  // the thread's now
        thread.reset(handle);
        return true;
      },
      work, inTurn);
  return thread;
}

}  // namespace win32
