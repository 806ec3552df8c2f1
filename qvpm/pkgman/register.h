// Registration of a package's part in the host: plug-in entries in vxmain.ini,
// its button and its category's button, the editor association through
// pickora, the Enter association, and the hooks of those moments.
#pragma once
#include <string>
#include <tuple>
#include <utility>

#include "qvpm/pkgman/services.h"
#include "qvpm/uini/ini.h"

namespace pkgman {

// After a part was unpacked. Error "не найден путь к exe пакета <id>" when the
// editor program cannot be resolved (nothing else is done then).
u::Error registerPkg(Services& sv, Package& s, bool update);
// Before a part is deleted (removal) or replaced (update).
u::Error unregisterPkg(Services& sv, Package& s, bool removal);

// "ext,ext program[,icon]": (first word, program path below the root);
// ("err", path) when the program cannot be resolved; empty when the key is absent.
std::pair<std::string, std::string> splitArgExe(const std::string& key, const Package& s, const std::string& root);
// "exts [program [icon]]": (first word, program path, icon path), "err" first on failure.
std::tuple<std::string, std::string, std::string> splitArg3(const std::string& key, const Package& s,
                                                            const std::string& root);

void assocEnter(Services& sv, Package& s);
void unAssocEnter(Services& sv, Package& s);

// The actions "assoc_enter" (0) and "unassoc_enter" (1) on an installed package.
void ModifyPkg(Services& sv, const std::string& id, int action);

// root + "vxmain.ini" as 8-bit text; unreadable is fatal.
uini::Ini LoadPlugins(const std::string& root);

}  // namespace pkgman
