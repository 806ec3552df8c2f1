// Reader of qvpm's details of one package ("-pi <id>"):
//   "\n\t<name> <version> [<size> МБ] <description> (<build date>) <licence>\n\n <long>\n\n"
//   "\tТехническая информация\n" "Источник пакета: <source>\n"
//   "Ассоциации F4: <f4>\n" "Ассоциации Enter: <enter>\n"
// The long description may span lines, so the block is cut from both ends.
#pragma once
#include <string>
#include <string_view>

namespace qvgui {

struct Details {
  std::string summary;  // the first line as printed: name, version, size, description, date
  std::string licence;
  std::string longDescription;
  std::string source;
  std::string assocF4;
  std::string assocEnter;
};

// `knownSummary` is "<name> <version> [<size> МБ] <description> (<build date>)" when the
// caller knows the package from a listing: the licence is then exactly what follows it.
// Without it the licence is what follows the line's last ") ".
// False when the text does not have the shape above (an error line of qvpm, say).
[[nodiscard]] bool ParseDetails(std::string_view output, std::string_view knownSummary, Details& out);

}  // namespace qvgui
