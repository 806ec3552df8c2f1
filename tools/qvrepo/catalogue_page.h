// The web page of a published catalogue: index.html, one file that shows the
// catalogue in any browser opened from the folder or served by any web server,
// and packages.json, the same data for other readers.
#pragma once
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"

namespace qvrepo {

// The page with `json` (from CatalogueJson) embedded. The page loads nothing
// from elsewhere; its content security policy allows only its own style and
// script, by their SHA-256, so markup that got into it could run nothing.
std::string CataloguePage(std::string_view json);

// Reads `catalogue` as the package manager loads it and writes index.html and
// packages.json into `outDir`, each replaced atomically. A catalogue that does
// not load whole (a malformed multi-line value, an over-long line, keys before
// the first section) still gets a page of what loaded; `warning` then says why.
// Errors: those of writing the files.
u::Error WriteCataloguePage(std::string_view catalogue, const std::string& outDir, std::string& warning);

}  // namespace qvrepo
