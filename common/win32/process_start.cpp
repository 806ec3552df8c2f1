/*
 * Starts a process whose inherited handles are limited to its three standard streams. The usable
 * handles are first gathered without duplicates and made inheritable, then attached to the startup
 * data as an explicit list. When none is usable, the process starts with inheritance switched off.
 */
#include "common/win32/process_start.h"

#include <vector>

namespace win32 {
namespace {

// Real handles only: console pseudo-handles of old systems (low bits 3) cannot
// be listed and are passed to console programs by the system anyway.
bool listable(HANDLE h) {
  return h != nullptr && h != INVALID_HANDLE_VALUE && (reinterpret_cast<ULONG_PTR>(h) & 3) != 3;
}

// The same handle often serves as both output and error, and CreateProcessW rejects a list that
// names a handle twice. A handle that cannot be made inheritable is left out for the same reason:
// it would make the start fail.
std::vector<HANDLE> inheritList(HANDLE in, HANDLE out, HANDLE err) {
  std::vector<HANDLE> list;
  for (HANDLE h : {in, out, err}) {
    if (!listable(h)) {
      continue;
    }
    bool seen = false;
    for (HANDLE other : list) {
      seen = seen || other == h;
    }
    // A listed handle must itself be inheritable.
    if (!seen && SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
      list.push_back(h);
    }
  }
  return list;
}

}  // namespace

BOOL CreateProcessWithStdHandles(const std::wstring& program, std::wstring& commandLine, HANDLE in, HANDLE out,
                                 HANDLE err, PROCESS_INFORMATION& info) {
  std::vector<HANDLE> handles = inheritList(in, out, err);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in;
  startup.StartupInfo.hStdOutput = out;
  startup.StartupInfo.hStdError = err;
  SIZE_T size = 0;
  // This first call is expected to fail; it only reports in `size` how many bytes a list with one
  // attribute needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    return FALSE;
  }
  DWORD flags = 0;
  if (!handles.empty()) {
    // The attribute list keeps a pointer to the array and does not copy it, so `handles` must stay
    // alive and unchanged until the list is deleted.
    if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(attributes);
      return FALSE;
    }
    startup.lpAttributeList = attributes;
    flags = EXTENDED_STARTUPINFO_PRESENT;
  }
  // Inheritance must be on for the handle list to take effect; the list then narrows it to the
  // named handles.
  const BOOL ok = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, handles.empty() ? FALSE : TRUE,
                                 flags, nullptr, nullptr, &startup.StartupInfo, &info);
  // The cleanup could overwrite the last error, so it is saved here and restored for the caller.
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  SetLastError(error);
  return ok;
}

// The caller owns the handle. On failure it is INVALID_HANDLE_VALUE, which `listable` rejects.
HANDLE OpenNullDevice() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                     0, nullptr);
}

}  // namespace win32
