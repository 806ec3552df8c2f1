/*
 * Loads a content plug-in into this process, asks it for its field list and one value, and writes
 * the answers to the event log. load() first drops whatever module is held, then queryFields()
 * resolves the two exports and builds the event that load() completes with the path. The methods
 * share module_, which is null whenever nothing is loaded, and path_, which lets unload() name the
 * file in its own event.
 */
#include "tools/hostsim/plugin_host.h"

#include <vector>

#include "host/host.h"

namespace hostsim {

namespace {

// The host's content-plug-in calls (8-bit text; stdcall is the 32-bit host's
// convention and means nothing on x64).
using GetSupportedFieldFn = int(__stdcall*)(int fieldIndex, char* fieldName, char* units, int maxLen);
using GetValueFn = int(__stdcall*)(char* fileName, int fieldIndex, int unitIndex, void* fieldValue, int maxLen,
                                   int flags);

// GetProcAddress's generic pointer as the export's real type (through void* to keep
// the compiler's function-cast check quiet).
template <class Fn>
Fn FindExport(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

constexpr int kMaxFields = 64;  // a plug-in that never ends its list is cut here
constexpr int kNameBufferSize = 256;

// The length -1 makes the call count the terminating zero, so n is the text length plus one: "abc"
// gives n = 4 and a string of 3 characters. A failure (n = 0) and an empty text (n = 1) both come
// out as an empty string.
std::string AnsiToUtf8(const char* text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) {
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  }
  return win32::Narrow(wide);
}

std::string WideToAnsi(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // Here the zero is counted into the size, so a failed conversion still yields one zero byte, a
  // valid empty C string for the plug-in.
  std::string ansi(n > 0 ? n : 1, '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), n, nullptr, nullptr);
  }
  return ansi;  // keeps its terminating zero inside
}

}  // namespace

void PluginHost::load(const std::wstring& path, const std::wstring& hostFile) {
  unload("reload");
  module_ = LoadLibraryW(path.c_str());
  path_ = path;
  if (module_ == nullptr) {
    // Read before anything else runs, because later Windows calls may overwrite the thread's last
    // error.
    const DWORD code = GetLastError();
    log_.write("plugin_load", tooljson::Object()
                                  .text("path", win32::Narrow(path))
                                  .boolean("ok", false)
                                  .text("error", win32::ErrorText(code)));
    return;
  }
  log_.write("plugin_load", queryFields(hostFile).text("path", win32::Narrow(path)).boolean("ok", true));
}

tooljson::Object PluginHost::queryFields(const std::wstring& hostFile) {
  const auto getField = FindExport<GetSupportedFieldFn>(module_, host::kContentGetSupportedField);
  const auto getValue = FindExport<GetValueFn>(module_, host::kContentGetValue);
  tooljson::Object result;
  result.boolean("has_get_supported_field", getField != nullptr).boolean("has_get_value", getValue != nullptr);
  std::vector<tooljson::Object> fields;
  // Without the export the loop body never runs and "fields" is logged as an empty list.
  for (int index = 0; getField != nullptr && index < kMaxFields; ++index) {
    char name[kNameBufferSize] = {};
    char units[kNameBufferSize] = {};
    const int type = getField(index, name, units, kNameBufferSize);
    if (type == 0) {
      break;
    }
    // A plug-in may fill a buffer to the brim without a terminator. AnsiToUtf8 reads up to a zero,
    // so the last byte is forced to one and at most 255 bytes are used.
    name[kNameBufferSize - 1] = units[kNameBufferSize - 1] = '\0';
    fields.push_back(tooljson::Object()
                         .number("index", index)
                         .number("type", type)
                         .text("name", AnsiToUtf8(name))
                         .text("units", AnsiToUtf8(units)));
  }
  result.array("fields", fields);
  if (getValue != nullptr) {
    // The export takes a non-const char*, so it gets a writable copy of the name.
    std::string fileName = WideToAnsi(hostFile);
    char value[kNameBufferSize] = {};
    result.number("value_result", getValue(fileName.data(), 0, 0, value, kNameBufferSize, 0));
  }
  return result;
}

void PluginHost::unload(std::string_view reason) {
  if (module_ == nullptr) {
    return;
  }
  const bool ok = FreeLibrary(module_) != 0;
  // Cleared even when FreeLibrary fails, so a later unload(), such as the destructor's, neither
  // frees the handle again nor logs a second event.
  module_ = nullptr;
  log_.write("plugin_unload",
             tooljson::Object().text("path", win32::Narrow(path_)).text("reason", reason).boolean("ok", ok));
}

}  // namespace hostsim
