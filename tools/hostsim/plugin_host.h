// A content plug-in loaded the way the host loads one: LoadLibrary, then the field
// list through ContentGetSupportedField (index 0 upwards until it answers 0) and one
// ContentGetValue call for field 0; FreeLibrary when asked. Events written:
//   "plugin_load"   "path", "ok", "error" (when not ok), "has_get_supported_field",
//                   "has_get_value", "fields": [{"index","type","name","units"}],
//                   "value_result": what ContentGetValue returned (when exported)
//   "plugin_unload" "path", "reason", "ok"
#pragma once
#include <windows.h>

#include <string>

#include "tools/hostsim/event_log.h"

namespace hostsim {

class PluginHost {
 public:
  explicit PluginHost(EventLog& log) : log_(log) {}
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;
  ~PluginHost() { unload("exit"); }

  // `hostFile` is the file name handed to ContentGetValue.
  void load(const std::wstring& path, const std::wstring& hostFile);
  // Does nothing when no plug-in is loaded.
  void unload(std::string_view reason);

 private:
  tooljson::Object queryFields(const std::wstring& hostFile);

  EventLog& log_;
  HMODULE module_ = nullptr;
  std::wstring path_;
};

}  // namespace hostsim
