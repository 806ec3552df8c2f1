// The listing lines of a package; the graphical front end reads them, so their
// form is fixed.
#include "qvpm/pkgman/package.h"

namespace pkgman {
namespace {

void debugHash(const Package& p) { u::Debug("hash", p.sha1); }

}  // namespace

std::string Package::PrintShort() const { return id + " - " + name + " " + version + "\n"; }

std::string Package::PrintLong() const {
  debugHash(*this);
  return id + " | " + name + " " + version + " [" + GetSize() + " МБ] " + description + " (" +
         Value("build_date") + ")\n";
}

std::string Package::PrintExtraLong() const {
  debugHash(*this);
  std::string text = "\n\t" + name + " " + version + " [" + GetSize() + " МБ] " + description + " (" +
                     Value("build_date") + ") " + Value("description_lic") + "\n\n " +
                     Value("description_long") + "\n\n";
  text += "\tТехническая информация\n";
  text += "Источник пакета: " + Value("description_source") + "\n";
  text += "Ассоциации F4: " + Value("assoc_f4") + "\n";
  text += "Ассоциации Enter: " + Value("assoc_enter") + "\n";
  return text;
}

}  // namespace pkgman
