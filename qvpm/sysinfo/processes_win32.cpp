#include "common/win32/wide.h"
#include "qvpm/sysinfo/messagebox.h"
#include "qvpm/sysinfo/processes.h"
#include "qvpm/u/files.h"

namespace sysinfo {
namespace {

using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
using QueryImageNameFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);

// A function of a system library, named at start-up and resolved on first use.
template <typename Fn>
class LazyProc {
 public:
  LazyProc(const wchar_t* library, const char* name) : library_(library), name_(name) {}
  Fn get() {
    if (!resolved_) {
      // Set before the attempt, so a failed lookup is remembered as null and not repeated.
      resolved_ = true;
      if (HMODULE module = LoadLibraryW(library_)) {
        fn_ = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name_)));
      }
    }
    return fn_;
  }

 private:
  const wchar_t* library_;
  const char* name_;
  bool resolved_ = false;
  Fn fn_ = nullptr;
};

u::Error lastError() { return u::Error(win32::ErrorText(GetLastError())); }

class Win32ProcessApi final : public ProcessApi {
 public:
  u::Error listPids(std::vector<std::int32_t>& pids) override {
    EnumProcessesFn enumProcesses = enumProcesses_.get();
    if (!enumProcesses) {
      return u::Error("EnumProcesses fail");
    }
    // A full buffer may mean a cut list: grow by 1024 bytes and ask again.
    for (DWORD size = 1024;; size += 1024) {
      std::vector<DWORD> ids(size / sizeof(DWORD));
      DWORD returned = 0;
      if (!enumProcesses(ids.data(), size, &returned)) {
        return u::Error("EnumProcesses fail");
      }
      // 1024 bytes hold 256 identifiers. With 300 processes the first call fills them all, and the
      // second, with 2048 bytes, returns 1200, which is 300 entries.
      if (returned == size) {
        continue;
      }
      pids.assign(ids.begin(), ids.begin() + returned / sizeof(DWORD));
      return {};
    }
  }

  u::Error exePath(std::int32_t pid, std::string& path) override {
    // The limited right is enough for the image name and is granted for more processes than the
    // full query right.
    win32::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    if (!process) {
      return lastError();
    }
    QueryImageNameFn query = queryImageName_.get();
    if (!query) {
      return u::Error("can't call queryFullProcessImageNameW");
    }
    std::wstring buffer(32768, L'\0');
    // Goes in as the capacity in characters and comes back as the path's length without the
    // terminating zero, which the resize relies on.
    DWORD size = static_cast<DWORD>(buffer.size());
    if (!query(process.get(), 0, buffer.data(), &size)) {
      return lastError();
    }
    buffer.resize(size);
    path = win32::Narrow(buffer);
    return {};
  }

  u::Error terminate(std::int32_t pid) override {
    win32::UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid)));
    if (!process) {
      return lastError();
    }
    // The 0 becomes the exit code of the ended process. The call only starts the termination, so
    // the process may still be listed for a moment.
    if (!TerminateProcess(process.get(), 0)) {
      return lastError();
    }
    return {};
  }

  bool confirm(const std::string& caption, const std::string& text) override {
    return MessageBoxOkCancel(caption, text);
  }

  void delay(int milliseconds) override { u::Delay(milliseconds); }

 private:
  LazyProc<EnumProcessesFn> enumProcesses_{L"psapi.dll", "EnumProcesses"};
  LazyProc<QueryImageNameFn> queryImageName_{L"kernel32.dll", "QueryFullProcessImageNameW"};
};

}  // namespace

ProcessApi& SystemProcessApi() {
  static Win32ProcessApi api;
  return api;
}

u::Error OwnExecutablePath(std::string& path) {
  const std::wstring own = win32::ModulePath();
  if (own.empty()) {
    return lastError();
  }
  path = win32::Narrow(own);
  return {};
}

}  // namespace sysinfo
