#include "qvpm/replace_u16.h"

#include "common/text/utf.h"
#include "qvpm/u/errors.h"
#include "qvpm/u/files.h"

namespace qvpm {
namespace {

constexpr std::string_view kPairSeparator = " >> ";

void replaceAll(std::u16string& content, const std::u16string& search, const std::u16string& replacement) {
  for (size_t at = content.find(search); at != std::u16string::npos;
       at = content.find(search, at + replacement.size())) {
    content.replace(at, search.size(), replacement);
  }
}

// One "search >> replacement" pair. A pair without the separator, or with an
// empty search text, names nothing to replace and leaves the content as it is.
void applyPair(std::u16string& content, std::string_view pair) {
  const size_t at = pair.find(kPairSeparator);
  if (at == std::string_view::npos || at == 0) {
    return;
  }
  replaceAll(content, text::Utf8ToUtf16(pair.substr(0, at)),
             text::Utf8ToUtf16(pair.substr(at + kPairSeparator.size())));
}

}  // namespace

void ActionReplace(const u::StringList& args) {
  // Without a file name there is nothing to open; the empty name fails like a missing file.
  const std::string path = args.empty() ? std::string() : args[0];
  std::string bytes;
  if (u::Error e = u::ReadFileBytes(path, bytes)) {
    u::WriteErr("Error: " + e.text() + "\n");
    return;
  }
  std::u16string content = text::DecodeUtf16Bytes(bytes);
  for (size_t i = 1; i < args.size(); ++i) {
    u::WriteErr(args[i] + "\n");
    applyPair(content, args[i]);
  }
  if (u::Error e = u::WriteFileBytes(path, text::EncodeUtf16Le(content, true))) {
    u::WriteErr("Error: " + e.text() + "\n");
  }
}

}  // namespace qvpm
