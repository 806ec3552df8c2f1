// What qvrepo tells a publisher, from any catalogue text: whenever the package
// manager's loader meets a nameless package, there is a line to blame for it;
// the warnings and the sources check finish on anything.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qvpm/pkgman/repo.h"
#include "tools/qvrepo/catalogue_advice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string malformed;
  const pkgman::RepoParse parsed = pkgman::RepoFromBytes(text, "main.repo", u::Error(), &malformed);
  std::string line;
  const std::size_t number = qvrepo::LineBeforeFirstSection(text, line);
  if (parsed.complete && malformed.empty() && parsed.nameless && number == 0) {
    std::abort();
  }
  (void)qvrepo::CatalogueWarnings(text, "main.repo");
  (void)qvrepo::CheckCatalogueSources(text, "main.repo");
  return 0;
}
