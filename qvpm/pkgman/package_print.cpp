// The listing lines of a package; the graphical front end reads them, so their
// form is fixed.
#include "qvpm/pkgman/listing_lines.h"
#include "qvpm/pkgman/package.h"

namespace pkgman {

void Package::DebugHash() const { u::Debug("hash", sha1()); }

std::string Package::PrintShort() const { return id + " - " + name() + " " + version() + "\n"; }

std::string Package::PrintLong() const {
  std::string line;
  line.reserve(160);
  AppendLong(line);
  return line;
}

void Package::AppendLong(std::string& out) const {
  AppendLongLine(
      out, id, [this](std::string_view key) { return ValueView(key); }, GetSize());
}

std::string Package::PrintExtraLong() const {
  return ExtraLongText([this](std::string_view key) { return ValueView(key); }, GetSize());
}

}  // namespace pkgman
