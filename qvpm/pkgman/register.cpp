/*
 * Enters an unpacked package into the host's configuration and takes it out again. Plugins get an
 * entry in the ini that LoadPlugins reads; other packages get F4 and Enter associations and a
 * button in their category's bar, with the category itself shown in the default bar. registerPkg
 * records "assoc_f4_exe" in the package's extra and unregisterPkg relies on it, so the caller has
 * to save the record in between. Follow-up work for the host is queued in sv.deferred, which
 * ModifyPkg runs itself and other callers must run later.
 */
#include "qvpm/pkgman/register.h"

#include "qvpm/pkgman/vx_bar.h"
#include "qvpm/uini/plugins.h"
#include "qvpm/uini/winpath.h"
#include "qvpm/vxutils/vxassoc.h"

namespace pkgman {
namespace {

// A path with blanks stays one word for the command line's splitting.
std::string asOneWord(const std::string& text) {
  return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

void runPickora(Services& sv, const std::string& arguments) {
  ExecCommand(sv.state.userDir, "pickora.exe " + arguments, false, false, sv.commands);
}

void registerPlugin(Services& sv, const Package& s) {
  uini::Ini ini = LoadPlugins(sv.state.root);
  const std::string p = s.GetVXPathExe();
  if (s.ptype() == "wfx") {
    uini::AppendFSPlugin(ini, s.name(), p);
  } else if (s.ptype() == "wlx") {
    uini::AppendListerPlugin(ini, p, s.Value("detect"));
  } else if (s.ptype() == "wcx") {
    uini::AppendPackerPlugin(ini, p, s.Value("assoc_wcx"));
  } else {
    // Just "wdx" is left here, because registerPkg comes this way for the four types IsPlugin
    // accepts.
    uini::AppendContentPlugin(ini, p, s.Value("detect"));
  }
  u::Warn(ini.Write(), "Не удалось записать plugins.ini");
  sv.deferred.Queue(kVXLoadPlugins);
}

void unregisterPlugin(Services& sv, const Package& s) {
  uini::Ini ini = LoadPlugins(sv.state.root);
  const std::string p = s.GetVXPathExe();
  u::Debug("plugin path:", p);
  if (s.ptype() == "wfx") {
    uini::RemoveFSPlugin(ini, p);
  } else if (s.ptype() == "wlx") {
    uini::RemoveListerPlugin(ini, p);
  } else if (s.ptype() == "wcx") {
    uini::RemovePackerPlugin(ini, p);
  } else {
    uini::RemoveContentPlugin(ini, p);
  }
  u::Warn(ini.Write(), "Не удалось записать vxmain.ini");
}

// A bar name that names no catalogue category gets no category button: an empty
// category would give a button opening ".bar".
void addButtons(Services& sv, const Package& s, const std::string& barName) {
  Bar bar = LoadBar(CategoryBarPath(sv.state, barName));
  bar.AddPkg(s);
  u::Warn(bar.Write(), "не удалось записать bar");
  // The category's name and icon come from the catalogue; when none is loaded, the package button
  // is still written but the default bar stays as it is.
  if (!sv.state.main) {
    return;
  }
  const auto category = sv.state.main->categories.find(barName);
  if (category == sv.state.main->categories.end()) {
    return;
  }
  Bar defaultBar = LoadBar(DefaultBarPath(sv.state));
  defaultBar.AddCat(category->second);
  u::Warn(defaultBar.Write(), "не удалось записать default.bar");
}

void removeButtons(Services& sv, const Package& s, const std::string& barName) {
  Bar bar = LoadBar(CategoryBarPath(sv.state, barName));
  bar.RemovePkg(s);
  // While other packages have buttons here, the bar and its category button stay. The last button
  // to go takes the bar's files and the category button with it.
  if (!bar.buttons.empty()) {
    u::Warn(bar.Write(), "не удалось записать bar");
    return;
  }
  bar.RemoveFiles();
  Bar defaultBar = LoadBar(DefaultBarPath(sv.state));
  if (defaultBar.loadError) {
    return;
  }
  defaultBar.buttons.erase(defaultBar.FindCat(barName));
  u::Warn(defaultBar.Write(), "не удалось запистать bar:");
  sv.deferred.Queue(kRenewToolbars);
}

// Program path of an association key below the root; `file` empty means the package's own program.
std::pair<std::string, u::Error> resolve(const Package& s, const std::string& root, const std::string& file) {
  return s.GetRelExePath(root, file);
}

void runHooks(Services& sv, const Package& s, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    ExecCmdForKey(s, sv.state.root, key, sv.commands);
  }
}

}  // namespace

uini::Ini LoadPlugins(const std::string& root) {
  auto [ini, error] = uini::Load(uini::winpath::Join({root, "vxmain.ini"}), false);
  u::Check(error, "не удалсь прочитать plugins.ini");
  // A structured binding is not moved by a plain return, so without the explicit move the whole
  // ini would be copied.
  return std::move(ini);
}

std::pair<std::string, std::string> splitArgExe(const std::string& key, const Package& s, const std::string& root) {
  const auto it = s.extra.find(key);
  if (it == s.extra.end()) {
    return {};
  }
  const std::string value(it->second);
  const size_t blank = value.find(' ');
  const std::string first = value.substr(0, blank);
  std::string file = blank == std::string::npos ? std::string() : value.substr(blank + 1);
  // Cutting here turns a file of ",1" into an empty one, which GetRelExePath replaces with the
  // package's own program.
  file = file.substr(0, file.find(','));
  auto [path, error] = resolve(s, root, file);
  return {error ? "err" : first, path};
}

std::tuple<std::string, std::string, std::string> splitArg3(const std::string& key, const Package& s,
                                                            const std::string& root) {
  const auto it = s.extra.find(key);
  if (it == s.extra.end()) {
    return {};
  }
  const std::string value(it->second);
  const size_t blank1 = value.find(' ');
  // npos + 1 would wrap to 0 and search from the start, so a missing first blank is passed on as
  // it is.
  const size_t blank2 = blank1 == std::string::npos ? blank1 : value.find(' ', blank1 + 1);
  const std::string first = value.substr(0, blank1);
  std::string program;
  std::string icon;
  if (blank1 != std::string::npos) {
    // For "mp3,ogg play.exe skin.ico" the blanks are at 7 and 16, so the program is the 8
    // characters from 8, "play.exe", and the rest is the icon. With two words the program serves
    // as its own icon; with one, both stay empty and resolve to the package's own program.
    program = value.substr(blank1 + 1, blank2 == std::string::npos ? std::string::npos : blank2 - blank1 - 1);
    icon = blank2 == std::string::npos ? program : value.substr(blank2 + 1);
  }
  auto [exe, exeError] = resolve(s, root, program);
  if (exeError) {
    return {"err", exe, icon};
  }
  auto [iconPath, iconError] = resolve(s, root, icon);
  if (iconError) {
    return {"err", exe, iconPath};
  }
  return {first, exe, iconPath};
}

void assocEnter(Services& sv, Package& s) {
  const auto [first, exe, icon] = splitArg3("assoc_enter", s, sv.state.root);
  if (first.empty()) {
    return;
  }
  if (first == "err") {
    u::WriteOut("не найден путь к exe пакета " + s.id + ": " + exe);
    return;
  }
  u::Warn(vxutils::RegisterAssoc(sv.state.root, u::Split(first, ","), exe, icon),
          "не удалось прочитать user_assoc.ini:");
  sv.deferred.Queue(kRenewAssoclink);
  // Changes the record in memory; ModifyPkg writes the repository afterwards, and other callers
  // have to save it themselves.
  s.extra.insert_or_assign("_assoc_enter_on", "true");
}

void unAssocEnter(Services& sv, Package& s) {
  // "err" does not stop the removal: splitArg3 returns the program path in that case too, and the
  // path alone identifies the association.
  const auto [first, exe, ignored] = splitArg3("assoc_enter", s, sv.state.root);
  if (first.empty()) {
    return;
  }
  u::Warn(vxutils::UnRegisterAssoc(sv.state.root, exe), "не удалось запустить user_assoc.ini:");
  sv.deferred.Queue(kRenewAssoclink);
  s.extra.insert_or_assign("_assoc_enter_on", "false");
}

u::Error registerPkg(Services& sv, Package& s, bool update) {
  if (s.IsPlugin()) {
    // For an update unregisterPkg has left the plugin's ini entry in place, so nothing is added;
    // the hooks below are skipped as well.
    if (update) {
      return {};
    }
    registerPlugin(sv, s);
  } else {
    const auto [first, path] = splitArgExe("assoc_f4", s, sv.state.root);
    // Returns before the Enter association, the buttons and the hooks, so none of them is done for
    // such a package.
    if (first == "err") {
      return u::Error("не найден путь к exe пакета " + s.id);
    }
    if (!first.empty()) {
      // Remembered so that unregisterPkg passes the same path to "/del", even if the new catalogue
      // entry names another program.
      s.extra.insert_or_assign("assoc_f4_exe", path);
      runPickora(sv, "/add " + first + " " + asOneWord("..\\" + path));
    }
    // Exactly "false" opts out; an absent key or another value associates at once.
    if (s.Value("assoc_enter_default_on") == "false") {
      s.extra.insert_or_assign("_assoc_enter_on", "false");
    } else {
      assocEnter(sv, s);
    }
    const std::string barName = s.GetBar();
    if (barName != "_") {
      addButtons(sv, s, barName);
    }
  }
  runHooks(sv, s, {"exec_after_install", "exec_on_register"});
  return {};
}

u::Error unregisterPkg(Services& sv, Package& s, bool removal) {
  u::Debug("unreg_sub", s.name());
  if (s.IsPlugin()) {
    // Sent now and not queued: deferred actions run after the whole batch, when the plugin's files
    // have already been replaced.
    vxutils::ravlin(sv.state.root, DeferredActionText(kVXUnloadPlugins), sv.runner);
    if (!removal) {
      return {};
    }
    unregisterPlugin(sv, s);
  } else {
    const std::string barName = s.GetBar();
    if (barName != "_") {
      removeButtons(sv, s, barName);
    }
    // Present only if registration made an F4 association, so other packages cause no "/del" call.
    if (s.extra.contains("assoc_f4_exe")) {
      runPickora(sv, "/del " + asOneWord("..\\" + s.Value("assoc_f4_exe")));
    }
    unAssocEnter(sv, s);
  }
  // Runs after the entries are gone, first the common hook and then the one for removal or update.
  runHooks(sv, s, {"exec_on_unregister", removal ? "exec_before_remove" : "exec_before_update"});
  return {};
}

// Works on its own copy of the installed repository read from disk, so sv.state.local does not see
// the change. Action 0 adds the Enter association and 1 removes it; another value ends in Fatal
// ahead of the write.
void ModifyPkg(Services& sv, const std::string& id, int action) {
  Repository local = RepoLoad(sv.state.localRepoPath);
  const auto it = local.packages.find(id);
  if (it == local.packages.end()) {
    u::Fatal("Error: Package " + id + " not found");
  }
  if (action == 0) {
    assocEnter(sv, *it->second);
  } else if (action == 1) {
    unAssocEnter(sv, *it->second);
  } else {
    u::Fatal("Unknown action");
  }
  (void)local.Write();
  sv.deferred.Do(sv.state.root, sv.runner);
}

}  // namespace pkgman
