// The listing lines of a package, from any holder of its values: a loaded
// package, or the listings' scan of a catalogue. The graphical front end reads
// them, so their form is fixed. `value(key)` is a key's value ("" when absent),
// `size` the package's size as Package::GetSize prints it.
#pragma once
#include <string>
#include <string_view>

namespace pkgman {

// "<name> <version> [<size> МБ] <description> (<build date>)", shared by both long forms.
template <typename ValueOf>
void AppendSummary(std::string& out, const ValueOf& value, std::string_view size) {
  out.append(value("name")).append(" ").append(value("version"));
  out.append(" [").append(size).append(" МБ] ").append(value("description"));
  out.append(" (").append(value("build_date")).append(")");
}

// "<id> | <summary>\n": one line of "-l".
template <typename ValueOf>
void AppendLongLine(std::string& out, std::string_view id, const ValueOf& value, std::string_view size) {
  out.append(id).append(" | ");
  AppendSummary(out, value, size);
  out.append("\n");
}

// The keys the extra long form shows beyond the summary.
inline constexpr std::string_view kExtraLongKeys[] = {"description_lic", "description_long", "description_source",
                                                      "assoc_f4", "assoc_enter"};

// The text of "-pi".
template <typename ValueOf>
std::string ExtraLongText(const ValueOf& value, std::string_view size) {
  std::string text = "\n\t";
  AppendSummary(text, value, size);
  text.append(" ").append(value("description_lic")).append("\n\n ").append(value("description_long"));
  text.append("\n\n\tТехническая информация\n");
  text.append("Источник пакета: ").append(value("description_source")).append("\n");
  text.append("Ассоциации F4: ").append(value("assoc_f4")).append("\n");
  text.append("Ассоциации Enter: ").append(value("assoc_enter")).append("\n");
  return text;
}

// Whether a listing shows a package: never an id beginning with "_"; with a
// filter, only when the id or the description contains it.
inline bool Listed(std::string_view id, std::string_view description, std::string_view filter) {
  if (id.starts_with('_')) {
    return false;
  }
  return filter.empty() || id.find(filter) != std::string_view::npos ||
         description.find(filter) != std::string_view::npos;
}

}  // namespace pkgman
