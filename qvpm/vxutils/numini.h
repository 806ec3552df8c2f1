// Numbered INI sections such as the host's "Associations": keys "Filter3",
// "Filter3.icon", "Filter3_open" form entry 3 with the sub-keys "", ".icon", "_open".
#pragma once
#include <string>
#include <tuple>

#include "qvpm/uini/enumerated.h"
#include "qvpm/uini/ini.h"

namespace vxutils {

// Loads the UTF-16 file and parses the section (created at the end when
// missing). An unreadable file: the debug line "не удалось прочитать ini-файл: "
// and the error. A file not read to its end (over-long line, read error) is
// an error too, so that it is never written back.
std::tuple<uini::Ini, uini::NumKV, u::Error> ReadNumberedIni(const std::string& path, const std::string& section);

// The entries as "Filter<i><sub-key>" renumbered from 1 (entries numbered 0 or
// below are dropped) in place of the "Associations" section, then the file is
// written; a failed write ends the process with "cant write ini".
void WriteNumberedIni(uini::Ini& doc, const uini::NumKV& list);

// The entries of a section; keys without a digit or with a number too large are skipped.
uini::NumKV ParseNumbered(const uini::Section& section);
// Puts the renumbered entries into the document's "Associations" section.
void StoreNumbered(uini::Ini& doc, const uini::NumKV& list);

}  // namespace vxutils
