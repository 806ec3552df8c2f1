// What the plug-in's engine asks of the system. The Windows shell passes the real
// calls (system_win32.cpp); tests pass fakes that record.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oncue {

enum class TRegRoot { LocalMachine, ClassesRoot, CurrentConfig, CurrentUser, Users };

struct TRegValue {
  std::uint32_t type = 0;
  std::string data;  // raw bytes as stored
};

inline constexpr std::uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4, kRegMultiSz = 7;

struct TProcessStart {
  std::u16string commandLine;
  std::u16string folder;  // empty: the current folder
  int showState = 1;
  bool wait = false;
  std::optional<std::uint32_t> waitMs;  // none: without limit
};

class TSystemApi {
 public:
  virtual ~TSystemApi() = default;

  // Environment of the host process. A variable that exists with an empty value is "".
  virtual std::optional<std::u16string> GetEnv(const std::u16string& name) = 0;
  virtual bool SetEnv(const std::u16string& name, const std::u16string& value) = 0;

  virtual void ShowBox(std::uintptr_t owner, const std::u16string& text, const std::u16string& caption) = 0;

  virtual std::optional<std::string> ReadFile(const std::u16string& path) = 0;
  virtual bool FindFirst(const std::u16string& path) = 0;                            // a file, folder or wildcard match
  virtual std::u16string DecodeAnsi(std::string_view bytes, unsigned codePage) = 0;  // 0: system default
  virtual std::string ToAnsi(const std::u16string& text) = 0;
  virtual std::u16string Upper(const std::u16string& text) = 0;
  virtual std::u16string Lower(const std::u16string& text) = 0;

  // INI files through the profile functions (values up to 65535 characters).
  virtual std::u16string IniRead(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                                 const std::u16string& def) = 0;
  virtual bool IniWrite(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                        const std::u16string& value) = 0;
  virtual void IniFlush(const std::u16string& file) = 0;
  // An absent key deletes the whole section.
  virtual bool IniDelete(const std::u16string& file, const std::u16string& section,
                         const std::optional<std::u16string>& key) = 0;

  // The host window.
  virtual void PostCommand(std::uintptr_t window, std::uint32_t command, std::int64_t value) = 0;
  virtual void SendCopyData(std::uintptr_t window, std::uint32_t tag, const std::string& data) = 0;

  virtual std::u16string AssociatedExe(const std::u16string& extension) = 0;
  // The new process's id, none when it could not be created.
  virtual std::optional<std::uint32_t> StartProcess(const TProcessStart& start) = 0;
  // Ends a process (and its descendants with `tree`), asking its windows to close first.
  virtual void EndProcess(std::uint32_t pid, bool tree, bool closeWin, std::uint32_t timeoutMs) = 0;
  virtual void Sleep(std::uint32_t ms) = 0;
  virtual double UptimeMs() = 0;

  virtual void AddFont(const std::u16string& file, std::uint32_t flag) = 0;
  virtual void RemoveFont(const std::u16string& file, std::uint32_t flag) = 0;
  virtual void PinModule() = 0;  // one more reference to the plug-in's own module

  // Registry; `wide` selects the 64-bit view. `path` is the key below the root.
  virtual std::optional<TRegValue> RegQuery(TRegRoot root, bool wide, const std::u16string& path,
                                            const std::u16string& name) = 0;
  virtual bool RegSet(TRegRoot root, bool wide, const std::u16string& path, const std::u16string& name,
                      const TRegValue& value) = 0;
  virtual bool RegRemoveValue(TRegRoot root, bool wide, const std::u16string& path, const std::u16string& name) = 0;
  virtual bool RegRemoveKey(TRegRoot root, bool wide, const std::u16string& parent, const std::u16string& name) = 0;

  // Libraries: 0 when loading fails; GetProc gives null for a missing export.
  virtual std::uintptr_t LoadLib(const std::u16string& path) = 0;
  virtual void FreeLib(std::uintptr_t module) = 0;
  virtual void* GetProc(std::uintptr_t module, const std::string& name) = 0;
};

}  // namespace oncue
