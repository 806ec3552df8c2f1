// What qvrepo tells a publisher about a catalogue before signing it: the
// mistakes that the package manager's loader accepts but that leave users
// stuck (no sources to install from, buttons on a bar named ".bar", parts that
// no client ever sees), each with the line it stands on.
#pragma once
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"
#include "qvpm/u/utils.h"

namespace qvrepo {

// Warnings, one text per finding, in the order of the catalogue's lines:
// a package (a section without "." that is no category and whose id does not
// begin with "_") without "name", "version" or "category"; a package whose
// button would go to the bar file ".bar" (no "bar", no category, not of type
// "root"); a category id without its "_cat:" section; a part ("pkg.part")
// without the section of its package.
u::StringList CatalogueWarnings(std::string_view catalogue, const std::string& name);

// An error unless the catalogue's "_meta" names at least one source ("sources"):
// a fresh client takes its sources from the catalogue, and without them every
// installation ends with "Список источников пуст".
u::Error CheckCatalogueSources(std::string_view catalogue, const std::string& name);

// The number (from 1) and text of the first line that makes the loader see a
// nameless package: a line before the first section header, or a header "[]";
// 0 when there is none. An empty catalogue counts as line 1.
std::size_t LineBeforeFirstSection(std::string_view catalogue, std::string& text);

}  // namespace qvrepo
