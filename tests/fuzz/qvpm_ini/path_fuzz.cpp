// The Windows path joiner over arbitrary texts: the input is cut at its first
// two newlines into a base folder and two elements. Checks: Clean is idempotent
// and leaves no forward slash, doubled separator or "." element behind; a
// rooted result holds no ".."; Join equals Clean of the joined text; and an
// element that stays inside one folder stays inside any rooted folder, as the
// check of catalogue paths relies on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qvpm/uini/winpath.h"

namespace {

using uini::winpath::Clean;
using uini::winpath::Join;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void checkCleaned(std::string_view input) {
  const std::string c = Clean(input);
  require(Clean(c) == c);
  const size_t volume = uini::winpath::VolumeLength(c);
  const std::string_view rest = std::string_view(c).substr(volume);
  require(rest.find('/') == std::string_view::npos);
  require(rest.find("\\\\") == std::string_view::npos);
  const bool rooted = !rest.empty() && rest.front() == '\\';
  bool pastDots = false;
  size_t start = rooted ? 1 : 0;
  for (size_t i = start; i <= rest.size(); ++i) {
    if (i != rest.size() && rest[i] != '\\') {
      continue;
    }
    const std::string_view element = rest.substr(start, i - start);
    start = i + 1;
    // "." stays alone, or in front of a first element that reads as a drive.
    require(element != "." || rest == "." || (i == 1 && uini::winpath::VolumeLength(rest.substr(2)) == 2));
    if (element == "..") {
      require(!rooted && !pastDots);  // ".." only leads a relative path
    } else {
      pastDots = true;
    }
  }
}

bool staysInside(std::string_view folder, const std::string& path) {
  const std::string base = Clean(folder);
  return path == base || path.starts_with(base.ends_with('\\') ? base : base + "\\");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t first = input.find('\n');
  const std::string_view base = input.substr(0, first);
  const std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
  const size_t second = rest.find('\n');
  const std::string_view a = rest.substr(0, second);
  const std::string_view b = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);
  for (std::string_view text : {base, a, b, input}) {
    checkCleaned(text);
  }
  const std::string joined = Join({base, a, b});
  std::string glued;
  for (std::string_view element : {base, a, b}) {
    if (!element.empty()) {
      glued += (glued.empty() ? "" : "\\") + std::string(element);
    }
  }
  require(joined == (glued.empty() ? std::string() : Clean(glued)));
  const std::string relative = std::string(a) + "\\" + std::string(b);
  // "\n" names a folder no element can name (the elements hold no line break;
  // the last one may, so such inputs skip this check), so climbing out of it
  // and back in is not mistaken for staying inside.
  if (b.find('\n') == std::string_view::npos && staysInside("\n", Clean("\n\\" + relative))) {
    const std::string folder = "C:\\" + std::string(base);
    require(staysInside(folder, Join({folder, a, b})));
  }
  return 0;
}
