// The host's button bar files: section "Buttonbar" with "Buttoncount" and the
// numbered keys of each button (button, cmd, param, path, iconic, menu). Read as
// UTF-16 (little-endian without a mark), written UTF-16 LE with FF FE.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "qvpm/pkgman/package.h"
#include "qvpm/uini/ini.h"

namespace pkgman {

// Key prefix ("cmd") to value: one button.
using BarElement = std::map<std::string, std::string>;
// Button number to button.
using BarElementsList = std::map<std::int64_t, BarElement>;

struct Bar {
  std::string path;
  BarElementsList buttons;
  u::Error loadError;  // set when the file could not be read
  uini::Ini doc;       // empty but with the path when loading failed

  // Writes the buttons renumbered densely from 1 (other sections stay); the
  // folder is created when needed. Returns the error of the write.
  u::Error Write();
  // Puts the renumbered buttons into the document's "Buttonbar" section.
  void Store();
  // A program button for the package after the last one, unless it has one.
  Bar& AddPkg(const Package& p);
  // The button whose cmd is the package's GetVXPathExe(), or -1.
  std::int64_t FindPkg(const Package& p) const;
  // A sub-bar button for the category unless one exists.
  Bar& AddCat(const Category& c);
  // A button whose cmd's last element is exactly id + ".bar", or -1.
  std::int64_t FindCat(const std::string& id) const;
  // Removes one button whose cmd is the package's GetVXPathExe().
  Bar& RemovePkg(const Package& p);
  // Deletes the file and its icon caches (.br2, .br96, .br192); failures ignored.
  void RemoveFiles() const;

 private:
  std::int64_t nextNumber() const;
};

// A file that cannot be read gives a bar without buttons, the error kept and the
// line "warn: не удалось прочитать bar-файл (будет создан автоматически):  <path>"
// on the error stream.
Bar LoadBar(const std::string& path);

// The buttons of a loaded document.
Bar BarFromDocument(uini::Ini doc);

}  // namespace pkgman
