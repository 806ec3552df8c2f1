/*
 * Edits the association file by reading the whole numbered list, changing it in memory and writing
 * it back. Registering and unregistering are tied together by the command text, which both build
 * with commandText and which serves as the identity of a program's entries.
 */
#include "qvpm/vxutils/vxassoc.h"

#include "host/host.h"
#include "qvpm/uini/winpath.h"
#include "qvpm/vxutils/numini.h"

namespace vxutils {
namespace {

// For "soft\ed.exe" the result is ""%VARNIX_PATH%\soft\ed.exe" "%1"". Changing this form would
// stop UnRegisterAssoc from finding entries already written.
std::string commandText(const std::string& program) { return "\"\"%VARNIX_PATH%\\" + program + "\" \"%1\"\""; }

struct ExtensionSpec {
  std::string extension;
  std::string iconIndex;
  bool hasIndex = false;
};

std::vector<ExtensionSpec> parseSpecs(const u::StringList& extensions) {
  std::vector<ExtensionSpec> specs;
  bool anyIndex = false;
  for (const std::string& text : extensions) {
    const size_t colon = text.find(':');
    // Without a colon the position is npos and substr takes the whole text as the extension.
    ExtensionSpec spec{text.substr(0, colon), "", colon != std::string::npos};
    if (spec.hasIndex) {
      spec.iconIndex = text.substr(colon + 1);
      anyIndex = true;
    }
    specs.push_back(std::move(spec));
  }
  // This needs a second pass, since an index on a later extension also makes it compulsory for the
  // earlier ones.
  for (const ExtensionSpec& spec : specs) {
    if (anyIndex && !spec.hasIndex) {
      u::Fatal("Ошибка assoc_enter: иконока не назначена: " + spec.extension);
    }
  }
  return specs;
}

uini::StringMap association(std::string mask, std::string icon, const std::string& command) {
  return uini::StringMap{{"", std::move(mask)}, {".icon", std::move(icon)}, {"_open", command}};
}

// An association that is already there (the same mask, icon and command) is not
// added again: a registration repeated after an interrupted run adds nothing.
void appendOnce(uini::NumKV& list, uini::StringMap entry) {
  for (const auto& [number, existing] : list) {
    // Entries below 1 are dropped when the list is stored, so a match among them must not suppress
    // the new one.
    if (number >= 1 && existing == entry) {
      return;
    }
  }
  list.Append(std::move(entry));
}

}  // namespace

std::string UserAssocPath(const std::string& root) { return uini::winpath::Join({root, host::kUserAssocFile}); }

u::Error RegisterAssoc(const std::string& root, const u::StringList& extensions, const std::string& program,
                       const std::string& icon) {
  const std::string command = commandText(program);
  const std::string iconBase = "%VARNIX_PATH%\\" + icon;
  // Parsing comes before the file is read, so a mixed list ends the process with the file
  // untouched.
  const std::vector<ExtensionSpec> specs = parseSpecs(extensions);
  auto [doc, list, error] = ReadNumberedIni(UserAssocPath(root), host::kUserAssocSection);
  if (error) {
    return error;
  }
  // Looking at the first one is enough, because parseSpecs lets through only lists where all or
  // none have an index.
  const bool withIndices = !specs.empty() && specs.front().hasIndex;
  if (withIndices) {
    for (const ExtensionSpec& spec : specs) {
      appendOnce(list, association("*." + spec.extension, iconBase + "," + spec.iconIndex, command));
    }
  } else {
    std::string mask;
    for (size_t i = 0; i < specs.size(); ++i) {
      // "txt" and "log" give "*.txt;*.log", one mask for a single shared entry.
      mask += (i == 0 ? "*." : ";*.") + specs[i].extension;
    }
    appendOnce(list, association(mask, iconBase, command));
  }
  WriteNumberedIni(doc, list);
  return {};
}

u::Error UnRegisterAssoc(const std::string& root, const std::string& program) {
  const std::string command = commandText(program);
  auto [doc, list, error] = ReadNumberedIni(UserAssocPath(root), host::kUserAssocSection);
  if (error) {
    return error;
  }
  // The whole command must be equal, and entries without "_open" stay.
  std::erase_if(list, [&](const auto& entry) {
    const auto open = entry.second.find("_open");
    return open != entry.second.end() && open->second == command;
  });
  // Storing renumbers the rest, so removing entry 2 of 3 turns entry 3 into entry 2.
  WriteNumberedIni(doc, list);
  return {};
}

}  // namespace vxutils
