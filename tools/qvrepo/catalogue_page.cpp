/*
 * Builds a self-contained page from a template and writes it next to the data it shows.
 * WriteCataloguePage loads the catalogue and makes the JSON once; that string goes into
 * packages.json and, through CataloguePage, into index.html, so both carry the same data. The
 * policy hashes the same style and script constants that are pasted into the page, so a change to
 * either keeps them in step.
 */
#include "tools/qvrepo/catalogue_page.h"

#include <gcrypt.h>

#include <array>
#include <cstdint>

#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/pkgman/repo.h"
#include "qvpm/uini/fsys.h"
#include "tools/qvrepo/catalogue_json.h"
#include "tools/qvrepo/page_assets.h"

namespace qvrepo {
namespace {

std::string base64(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < size; i += 3) {
    const std::size_t count = size - i < 3 ? size - i : 3;
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (count > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (count > 2) group |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) {
      // A group of count bytes fills count + 1 digits and "=" pads the rest: the single byte 77
      // gives "TQ==".
      out += k <= count ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

// The policy source that allows exactly this inline text: 'sha256-<base64>'.
std::string hashSource(std::string_view text) {
  // The library must be initialised before its first hash call.
  fileman::ensureGcrypt();
  std::array<std::uint8_t, 32> digest{};
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), text.data(), text.size());
  return "'sha256-" + base64(digest.data(), digest.size()) + "'";
}

std::string policy() {
  // Browsers hash the exact text of an inline element, so even a space added beside the style or
  // script marker in the template would make them refuse it.
  return "default-src 'none'; script-src " + hashSource(kPageScript) + "; style-src " + hashSource(kPageStyle) +
         "; base-uri 'none'; form-action 'none'";
}

u::Error writeInFolder(const std::string& folder, const char* name, std::string_view bytes) {
  const std::string path = fileman::PathToUtf8(fileman::PathFromUtf8(folder) / name);
  return uini::fsys::WriteAtomic(uini::fsys::FromNativePath(path), bytes);
}

}  // namespace

std::string CataloguePage(std::string_view json) {
  // The order must be that in which the markers stand in the template, and each must occur there,
  // because the search only moves forward. Filled-in text is never searched, so a "{{script}}"
  // inside the catalogue's data stays plain text.
  const std::pair<std::string_view, std::string> fills[] = {
      {"{{policy}}", policy()},
      {"{{style}}", std::string(kPageStyle)},
      {"{{catalogue}}", std::string(json)},
      {"{{script}}", std::string(kPageScript)},
  };
  std::string page;
  std::string_view rest = kPageTemplate;
  for (const auto& [marker, text] : fills) {
    const std::size_t at = rest.find(marker);
    page.append(rest.substr(0, at)).append(text);
    rest.remove_prefix(at + marker.size());
  }
  page.append(rest);
  return page;
}

u::Error WriteCataloguePage(std::string_view catalogue, const std::string& outDir, std::string& warning) {
  std::string malformed;
  const pkgman::RepoParse parsed = pkgman::RepoFromBytes(catalogue, "main.repo", u::Error(), &malformed);
  warning.clear();
  // An incomplete load is reported in preference to a nameless section; in both cases the page is
  // still written.
  if (!parsed.complete) {
    warning = "the catalogue did not load whole" + (malformed.empty() ? "" : " (" + malformed + ")") +
              "; the page shows what loaded";
  } else if (parsed.nameless) {
    warning =
        "the catalogue has a section without a name, which the package manager refuses; "
        "the page shows the packages before it";
  }
  const std::string json = CatalogueJson(parsed.repo);
  // If this write fails, index.html is not touched; if the next one fails, packages.json is
  // already the new one.
  if (u::Error e = writeInFolder(outDir, "packages.json", json)) {
    return e;
  }
  return writeInFolder(outDir, "index.html", CataloguePage(json));
}

}  // namespace qvrepo
