// The host's user associations (root + "User\user_assoc.ini", UTF-16): which
// program opens which extensions, with which icon.
#pragma once
#include <string>

#include "qvpm/u/errors.h"
#include "qvpm/u/utils.h"

namespace vxutils {

// Adds associations for `program` (relative to the root) with the icon `icon`
// (relative to the root). Extensions are "txt" or "txt:2" (with an icon index);
// with indices one association per extension, without one for all of them
// ("*.txt;*.log"). Mixing both ends the process with
// "Ошибка assoc_enter: иконока не назначена: <ext>". An unreadable file is
// returned as the error and not created.
u::Error RegisterAssoc(const std::string& root, const u::StringList& extensions, const std::string& program,
                       const std::string& icon);

// Removes every association whose command is the one RegisterAssoc writes for `program`.
u::Error UnRegisterAssoc(const std::string& root, const std::string& program);

// The path of the association file below the root.
std::string UserAssocPath(const std::string& root);

}  // namespace vxutils
