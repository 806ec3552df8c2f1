// The catalogue page's data: from any catalogue, and from any text, the JSON
// is valid UTF-8 without a raw character that could end the <script> element
// it is embedded in, and the page holds exactly its own two script elements.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text/utf.h"
#include "qvpm/pkgman/repo.h"
#include "tools/qvrepo/catalogue_json.h"
#include "tools/qvrepo/catalogue_page.h"
#include "tools/qvrepo/json_text.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void checkJson(const std::string& json) {
  require(text::Utf16ToUtf8(text::Utf8ToUtf16(json)) == json);
  for (const char c : json) {
    require(c != '<' && c != '>' && c != '&');
    require(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
  }
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string literal;
  qvrepo::AppendJsonString(literal, bytes);
  checkJson(literal);
  require(literal.size() >= 2 && literal.front() == '"' && literal.back() == '"');

  std::string malformed;
  const pkgman::RepoParse parsed = pkgman::RepoFromBytes(bytes, "main.repo", u::Error(), &malformed);
  const std::string json = qvrepo::CatalogueJson(parsed.repo);
  checkJson(json);
  const std::string page = qvrepo::CataloguePage(json);
  require(count(page, "<script") == 2 && count(page, "</script") == 2);
  return 0;
}
