// The real system calls behind the engine's TSystemApi.
#pragma once
#include <windows.h>

#include "oncue/system_api.h"

namespace oncue::win32 {

// Stands between the engine, which knows only TSystemApi, and Windows. Its methods report failure
// through their results and don't throw for a failed system call, so callers have to check what
// comes back. Apart from the two fields it keeps nothing between calls: handles of files,
// processes and keys are closed before the method returns.
class SystemWin32 : public TSystemApi {
 public:
  // Takes the plug-in's own module, not the host's, because PinModule looks up its path to load it
  // once more.
  explicit SystemWin32(HMODULE self) : self_(self) {}

  // From now on a copy-data send waits at most `ms` milliseconds for the
  // receiving window (0: without limit, the default).
  void LimitSends(DWORD ms) { sendLimitMs_ = ms; }

  std::optional<std::u16string> GetEnv(const std::u16string& name) override;
  bool SetEnv(const std::u16string& name, const std::u16string& value) override;
  void ShowBox(std::uintptr_t owner, const std::u16string& text, const std::u16string& caption) override;
  // None means the file could not be opened; an empty file gives an empty string.
  std::optional<std::string> ReadFile(const std::u16string& path) override;
  bool FindFirst(const std::u16string& path) override;
  std::u16string DecodeAnsi(std::string_view bytes, unsigned codePage) override;
  std::string ToAnsi(const std::u16string& text) override;
  std::u16string Upper(const std::u16string& text) override;
  std::u16string Lower(const std::u16string& text) override;
  std::u16string IniRead(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                         const std::u16string& def) override;
  bool IniWrite(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                const std::u16string& value) override;
  void IniFlush(const std::u16string& file) override;
  bool IniDelete(const std::u16string& file, const std::u16string& section,
                 const std::optional<std::u16string>& key) override;
  void PostCommand(std::uintptr_t window, std::uint32_t command, std::int64_t value) override;
  void SendCopyData(std::uintptr_t window, std::uint32_t tag, const std::string& data) override;
  std::u16string AssociatedExe(const std::u16string& extension) override;
  // With wait set, this blocks the calling thread until the process ends or waitMs has passed.
  std::optional<std::uint32_t> StartProcess(const TProcessStart& start) override;
  void EndProcess(std::uint32_t pid, bool tree, bool closeWin, std::uint32_t timeoutMs) override;
  void Sleep(std::uint32_t ms) override;
  double UptimeMs() override;
  void AddFont(const std::u16string& file, std::uint32_t flag) override;
  void RemoveFont(const std::u16string& file, std::uint32_t flag) override;
  void PinModule() override;
  std::optional<TRegValue> RegQuery(TRegRoot root, bool wide, const std::u16string& path,
                                    const std::u16string& name) override;
  bool RegSet(TRegRoot root, bool wide, const std::u16string& path, const std::u16string& name,
              const TRegValue& value) override;
  bool RegRemoveValue(TRegRoot root, bool wide, const std::u16string& path, const std::u16string& name) override;
  bool RegRemoveKey(TRegRoot root, bool wide, const std::u16string& parent, const std::u16string& name) override;
  // Each successful load adds a reference that the caller has to give back with FreeLib.
  std::uintptr_t LoadLib(const std::u16string& path) override;
  void FreeLib(std::uintptr_t module) override;
  // The pointer is valid only while the library stays loaded.
  void* GetProc(std::uintptr_t module, const std::string& name) override;

 private:
  // Borrowed: the class neither frees it nor adds a reference on construction.
  HMODULE self_;
  // Read at every SendCopyData without a lock, so a change applies from the next send on.
  DWORD sendLimitMs_ = 0;
};

}  // namespace oncue::win32
