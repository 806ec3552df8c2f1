// Host actions gathered during a run and done once at its end: function texts
// for RAVLIN (which make the running host reload what changed) and programs that
// were closed before their package changed.
#pragma once
#include <string>

#include "qvpm/u/utils.h"
#include "qvpm/vxutils/external.h"

namespace pkgman {

inline constexpr char kRenewToolbars[] = "RenewToolbars";
inline constexpr char kVXLoadPlugins[] = "VXLoadPlugins";
inline constexpr char kRenewAssoclink[] = "RenewAssoclink";
inline constexpr char kVXUnloadPlugins[] = "VXUnloadPlugins";

// The RAVLIN function text of an action name; empty for an unknown name.
std::string DeferredActionText(const std::string& name);

struct DeferredService {
  u::StringList actions;  // each name once, in the order first queued
  u::StringList starts;   // absolute program paths, each once

  void Queue(const std::string& action);
  void QueueStart(const std::string& program);
  // Runs RAVLIN once per action (an unknown name is fatal: "unknown deferred
  // action"), then starts every queued program without waiting; start failures
  // are ignored. The lists stay as they are.
  void Do(const std::string& root, vxutils::ProcessRunner& runner) const;
};

}  // namespace pkgman
