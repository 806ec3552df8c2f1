// Test extension: what a separately built library does through the plug-in's
// interface. Only the record layouts are shared with the plug-in (records.h).
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "oncue/records.h"

namespace {

using oncue::TCallbackData;
using oncue::TPluginCallRec;

oncue::TCallbackFunc callback = nullptr;  // handed over by Oncue_PluginInit
int initCalls = 0;                        // every LoadLibrary without /U calls the init again

// A 32-byte request block filled at fixed offsets.
struct Request {
  TCallbackData data{};
  template <typename T>
  Request& At(size_t offset, T value) {
    std::memcpy(data.bytes + offset, &value, sizeof(T));
    return *this;
  }
  std::intptr_t Send(std::int32_t request) { return callback ? callback(request, &data) : -1; }
};

void SetVariable(const char16_t* name, const std::u16string& value) {
  Request().At(4, std::int32_t{0}).At(8, name).At(16, value.c_str()).Send(4);
}

std::u16string Num(long long v) {
  const std::string digits = std::to_string(v);
  return std::u16string(digits.begin(), digits.end());
}

std::int32_t Upper(TPluginCallRec* rec) {
  std::u16string text = rec->Params;
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  text = text.substr(0, static_cast<size_t>(rec->MaxLen - 1));
  std::memcpy(rec->Result, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return 0;
}

std::int32_t Status(TPluginCallRec* rec) {
  rec->ErrorCode = 5;
  return 0;
}

std::int32_t Fail(TPluginCallRec*) { return 1; }

std::int32_t Macro(char16_t* buffer, std::int32_t capacity, std::int32_t) {
  const char16_t text[] = u"from-macro";
  if (capacity < 11) return 1;
  std::memcpy(buffer, text, sizeof text);
  return 0;
}

void Register(const char16_t* name, std::int32_t flags, oncue::TRecordFunc fn) {
  Request().At(4, flags).At(8, name).At(16, fn).Send(1);
}

// Leaves "<library path>.released" when FreeLibrary unmaps the library (not at
// process end), so a test can see from outside that the plug-in let it go.
void MarkReleased(HINSTANCE self) {
  wchar_t path[MAX_PATH + 16] = {};
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  std::wcscat(path, L".released");
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) MarkReleased(self);
  return TRUE;
}

extern "C" {

__declspec(dllexport) void Oncue_PluginInit(oncue::TPluginInitRec* rec) {
  if (!rec || rec->StructSize != 24) return;
  callback = rec->Callback;
  SetVariable(u"EXT_INITS", Num(++initCalls));
  if (initCalls > 1) return;  // constants and functions exist from the first call
  Register(u"ExtUpper", 1, Upper);
  Register(u"ExtStatus", 0, Status);
  Register(u"ExtFail", 0, Fail);
  Request().At(4, std::int32_t{1}).At(8, u"EXT_CONST").At(16, u"konst").Send(4);
  Request().At(4, std::int32_t{2}).At(8, u"EXT_MACRO").At(16, &Macro).Send(4);
  // The host window as a variable, to compare with ONCUE_VXHANDLE.
  SetVariable(u"EXT_HOSTWND", Num(static_cast<std::int32_t>(rec->HostWnd)));
}

// Uses the requests that read and run: 2, 3, 5, 7, 8; results become variables.
__declspec(dllexport) void Probe() {
  char16_t text[] = u"/S \"a b\" c";
  char16_t arg[32] = {};
  const std::intptr_t kind = Request().At(0, &text[0]).At(8, &arg[0]).At(16, std::int32_t{64}).Send(2);
  SetVariable(u"P_ARG", std::u16string(arg) + u"|" + text + u"|" + (kind == 2 ? u"switch" : u"plain"));

  char16_t value[32] = {};
  const std::intptr_t found = Request().At(8, u"EXT_CONST").At(16, &value[0]).At(24, std::int32_t{64}).Send(3);
  const std::intptr_t missing = Request().At(8, u"PATH").At(16, &value[0]).At(24, std::int32_t{64}).Send(3);
  SetVariable(u"P_GET", std::u16string(value) + (found == 0 && missing == 2 ? u"|ok" : u"|bad"));

  char16_t expanded[64] = {};
  Request().At(0, u"[%EXT_CONST%]").At(8, &expanded[0]).At(16, std::int32_t{128}).Send(5);
  SetVariable(u"P_EXPAND", expanded);

  char16_t upper[32] = {};
  Request().At(0, u"StrUpper mixed").At(8, &upper[0]).At(16, std::int32_t{64}).Send(7);
  SetVariable(u"P_RUN", upper);

  std::int32_t number = -1;
  Request().At(4, std::int32_t{1}).At(16, u"CM_FOO").At(24, &number).Send(8);
  SetVariable(u"P_NUMBER", Num(number));
}

// Request 6: a report with a table message and one with free text.
__declspec(dllexport) void Report() { Request().At(4, std::int32_t{21}).At(8, u"FromExtension").Send(6); }

}  // extern "C"
