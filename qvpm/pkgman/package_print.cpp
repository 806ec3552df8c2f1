// The listing lines of a package; the graphical front end reads them, so their
// form is fixed.
#include "qvpm/pkgman/package.h"

namespace pkgman {

void Package::DebugHash() const { u::Debug("hash", sha1()); }

std::string Package::PrintShort() const { return id + " - " + name() + " " + version() + "\n"; }

// "<name> <version> [<size> МБ] <description> (<build date>)", shared by both long forms.
void Package::appendSummary(std::string& out) const {
  out.append(ValueView("name")).append(" ").append(ValueView("version"));
  out.append(" [").append(GetSize()).append(" МБ] ").append(ValueView("description"));
  out.append(" (").append(ValueView("build_date")).append(")");
}

std::string Package::PrintLong() const {
  std::string line;
  line.reserve(160);
  AppendLong(line);
  return line;
}

void Package::AppendLong(std::string& out) const {
  out.append(id).append(" | ");
  appendSummary(out);
  out.append("\n");
}

std::string Package::PrintExtraLong() const {
  std::string text = "\n\t";
  appendSummary(text);
  text += " " + Value("description_lic") + "\n\n " + Value("description_long") + "\n\n";
  text += "\tТехническая информация\n";
  text += "Источник пакета: " + Value("description_source") + "\n";
  text += "Ассоциации F4: " + Value("assoc_f4") + "\n";
  text += "Ассоциации Enter: " + Value("assoc_enter") + "\n";
  return text;
}

}  // namespace pkgman
