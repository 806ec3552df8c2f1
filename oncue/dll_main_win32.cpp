// Oncue.dll: the two content-plug-in exports, the start-up thread and the unload.
//
// Finalisation never runs while the start-up section does, and never blocks the
// host's unload: the start-up thread holds its own reference to this module and
// gives it back with FreeLibraryAndExitThread when the start-up section has ended.
// A host that unloads the plug-in earlier only drops its own reference; the
// process-detach notification (and with it the finalisation section) then comes
// on the start-up thread itself, right after its last line. Waiting for the thread
// inside DllMain instead would deadlock on the loader lock the thread needs to exit.
// At process end the system has already ended every other thread before detach.
//
// On the start-up thread the finalisation section runs inside
// FreeLibraryAndExitThread, under the loader lock. A send that waits for the
// host's thread could then wait for ever: that thread may itself be waiting for
// the loader lock (loading a library, or ending the process). There, and only
// there, copy-data sends (CommandExec) wait a bounded time for the host's reply
// and give up after it, so the section always ends and the lock is released;
// on the host's own unloading thread a send is a plain call and waits as usual.
// The other waits of a section do not involve the host's thread.
//
// No C++ exception leaves this library: the engine ends a section that raised
// one (message 8), and the thread start (win32::StartThread), DllMain and the
// extension callback catch whatever is left. The two content exports cannot throw.
#include <windows.h>

#include <cstring>

#include "common/win32/thread_start.h"
#include "common/win32/wide.h"
#include "host/host.h"
#include "oncue/extension.h"
#include "oncue/number_text.h"
#include "oncue/plugin_core.h"
#include "oncue/system_win32.h"

namespace {

using oncue::TEngine;

// The one plug-in of this process. The extension callback and the macro functions
// have a fixed form without a context argument, so they reach it through here.
struct Plugin {
  explicit Plugin(HMODULE self) : system(self), engine(system) {}
  oncue::win32::SystemWin32 system;
  TEngine engine;
  HMODULE module = nullptr;
  ::win32::UniqueHandle thread;  // the start-up thread, closed with the plug-in
  DWORD threadId = 0;
  bool started = false;
};

Plugin* thePlugin = nullptr;

// A copy-data send from the finalisation section under the loader lock.
constexpr DWORD kLoaderLockSendMs = 5000;

std::intptr_t ExtensionCallback(std::int32_t request, void* data) {
  try {
    return thePlugin ? oncue::HandleCallback(thePlugin->engine, request, data) : 0;
  } catch (...) {
    return 0;  // the library's frames lie below: nothing may unwind into them
  }
}

std::int32_t ErrorMacro(char16_t* buffer, std::int32_t capacity, std::int32_t) {
  const std::int32_t status = thePlugin ? thePlugin->engine.messages.LastStatus() : 0;
  return oncue::FillMacroBuffer(oncue::IntToText(status), buffer, capacity);
}

std::int32_t LanguageMacro(char16_t* buffer, std::int32_t capacity, std::int32_t) {
  if (!thePlugin) return 1;
  return oncue::FillMacroBuffer(oncue::VxLanguage(thePlugin->engine), buffer, capacity);
}

BOOL CALLBACK FindHostWindowProc(HWND window, LPARAM found) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (pid != GetCurrentProcessId() || std::wcscmp(cls, ::win32::AsWide(host::kMainWindowClass)) != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

std::uintptr_t FindHostWindow() {
  HWND found = nullptr;
  EnumWindows(FindHostWindowProc, reinterpret_cast<LPARAM>(&found));
  return reinterpret_cast<std::uintptr_t>(found);
}

// Membership of the local Administrators group in the thread's (or process's) token.
std::int32_t IsAdmin() {
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return 0;
  }
  alignas(TOKEN_GROUPS) BYTE buffer[1024];
  DWORD size = 0;
  const bool ok = GetTokenInformation(token, TokenGroups, buffer, sizeof buffer, &size) != 0;
  CloseHandle(token);
  if (!ok) return 0;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins)) {
    return 0;
  }
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer);
  std::int32_t member = 0;
  for (DWORD i = 0; i < groups->GroupCount && !member; ++i) member = EqualSid(groups->Groups[i].Sid, admins) ? 1 : 0;
  FreeSid(admins);
  return member;
}

std::u16string EnvOrEmpty(const wchar_t* name) {
  wchar_t buffer[32768] = {};
  const DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
  return n > 0 && n < 32768 ? ::win32::AsU16(buffer) : std::u16string();
}

// The start-up section, on its thread (see the top of this file).
void RunStartSection() { oncue::RunStartSection(thePlugin->engine); }

void Startup(HMODULE self) {
  if (thePlugin) return;
  thePlugin = new Plugin(self);
  thePlugin->engine.callback = ExtensionCallback;
  const std::wstring pathVariable = ::win32::Widen(host::kEnvPath);
  const oncue::THostFacts facts{::win32::AsU16(::win32::ModulePath(self)), EnvOrEmpty(pathVariable.c_str()),
                                ::win32::AsU16(GetCommandLineW()), GetCurrentProcessId(), IsAdmin()};
  if (oncue::PrepareStart(thePlugin->engine, facts, FindHostWindow, ErrorMacro, LanguageMacro) !=
      oncue::TStartOutcome::Started) {
    return;
  }
  thePlugin->started = true;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&RunStartSection),
                          &thePlugin->module)) {
    return;  // without its own reference the thread could outlive the module: do not start it
  }
  // Without a thread the section is not run in turn: here is DllMain, under the
  // loader lock, where its sends to the host and its waits could deadlock the
  // host's load. The reference goes back and the section does not run. The new
  // thread runs none of our code before DllMain has returned (it waits for the
  // loader lock held here), so its handle and id are set before it needs them.
  const HMODULE module = thePlugin->module;
  thePlugin->thread =
      ::win32::StartThread({.releaseAtEnd = module}, RunStartSection, [module] { FreeLibrary(module); });
  if (thePlugin->thread) {
    thePlugin->threadId = GetThreadId(thePlugin->thread.get());
  }
}

void Unload() {
  if (!thePlugin) return;
  Plugin* plugin = thePlugin;
  if (plugin->started) {
    if (plugin->thread && GetCurrentThreadId() == plugin->threadId) plugin->system.LimitSends(kLoaderLockSendMs);
    oncue::RunFinishSection(plugin->engine);
    // The start-up thread has either ended its section (it holds a reference until
    // then) or was ended by the system at process exit; nothing is left to stop.
  }
  thePlugin = nullptr;
  delete plugin;
}

}  // namespace

extern "C" {

__declspec(dllexport) int ContentGetSupportedField(int fieldIndex, char* fieldName, char* units, int maxLen) {
  if (fieldIndex != 0) return 0;  // end of the field list
  auto copy = [maxLen](char* dest, const char* text) {
    if (!dest || maxLen <= 0) return;
    const size_t n = std::min<size_t>(std::strlen(text), static_cast<size_t>(maxLen - 1));
    std::memcpy(dest, text, n);
    dest[n] = 0;
  };
  copy(fieldName, "Oncue");
  copy(units, "");
  return 1;  // a 32-bit numeric field
}

__declspec(dllexport) int ContentGetValue(char*, int, int, void*, int, int) { return -1; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) Startup(instance);
    if (reason == DLL_PROCESS_DETACH) Unload();
  } catch (...) {
  }
  return TRUE;
}

}  // extern "C"
