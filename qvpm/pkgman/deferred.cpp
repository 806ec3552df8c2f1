/*
 * Turns queued action names into RAVLIN function texts through a fixed table and runs them in one
 * go. Queueing just adds to two lists without duplicates, so ten packages that ask for the same
 * reload cause one. The run calls Do after its last change, and Do walks the actions first and the
 * program starts second.
 */
#include "qvpm/pkgman/deferred.h"

#include <array>
#include <utility>

#include "qvpm/u/errors.h"

namespace pkgman {
namespace {

constexpr std::array<std::pair<const char*, const char*>, 4> kActionTexts = {{
    {kRenewToolbars, "delay(100) vem(`cm_ReloadBarIcons`) delay(250)"},
    {kVXLoadPlugins, "delay(100) vem(`cm_UnloadPlugins`) delay(250) vem(`cm_ConfigSaveSettings`) delay(250)"},
    {kRenewAssoclink, "vcm(519, 1) eval(send_wait(`{ENTER}`,findwnd(TDlgCustomColors)))"},
    {kVXUnloadPlugins, "delay(100) vem(`cm_UnloadPlugins`) delay(250)"},
}};

void appendOnce(u::StringList& list, const std::string& text) {
  if (u::IndexOf(list, text) < 0) {
    list.push_back(text);
  }
}

}  // namespace

std::string DeferredActionText(const std::string& name) {
  for (const auto& [action, text] : kActionTexts) {
    if (name == action) {
      return text;
    }
  }
  // Do takes an empty text as the sign of an unknown name, so no table entry may have an empty
  // text.
  return {};
}

void DeferredService::Queue(const std::string& action) { appendOnce(actions, action); }

void DeferredService::QueueStart(const std::string& program) { appendOnce(starts, program); }

void DeferredService::Do(const std::string& root, vxutils::ProcessRunner& runner) const {
  for (const std::string& name : actions) {
    u::Debug("deferred_do", name);
    const std::string text = DeferredActionText(name);
    // Names are checked one at a time, so actions queued ahead of an unknown one have already run.
    if (text.empty()) {
      u::Fatal("unknown deferred action");
    }
    vxutils::ravlin(root, text, runner);
  }
  for (const std::string& program : starts) {
    u::WriteErr("start " + program + "\n");
    (void)vxutils::StartProcess(program, runner);
  }
}

}  // namespace pkgman
