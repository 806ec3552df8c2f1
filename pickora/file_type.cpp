/*
 * Works out a type key, a text-or-binary verdict, a title and a relative path from a file's path,
 * size and first bytes. The content check reads no file itself; its caller supplies the bytes.
 * TakeTypeKey changes the path it is given, while the other functions leave their arguments alone
 * and build new values.
 */
#include "pickora/file_type.h"

#include <algorithm>

#include "common/text/case.h"
#include "pickora/config.h"

namespace pickora {

std::u16string TakeTypeKey(std::u16string& path) {
  // Scanning from the end meets the last dot first, and a separator ends the search, so the dot in
  // `C:\a.b\README` is not reached. A name that ends in a dot gives an empty key.
  for (std::size_t i = path.size(); i-- > 0;) {
    char16_t c = path[i];
    if (c == u'\\' || c == u'/') {
      break;
    }
    if (c == u'.') {
      std::u16string key = text::LowerCase(std::u16string_view(path).substr(i + 1));
      path.replace(i + 1, std::u16string::npos, key);
      return key;
    }
  }
  return kNoExtensionKey;
}

bool LooksLikeText(std::uint64_t size, std::string_view head) {
  if (size == 0) {
    return true;
  }
  head = head.substr(0, kContentCheckBytes);
  // The marks are tested before the control bytes because UTF-16 text often holds zero bytes,
  // which would count as binary.
  for (std::string_view mark : {"\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE"}) {
    if (head.starts_with(mark)) {
      return true;
    }
  }
  return std::none_of(head.begin(), head.end(), [](char c) {
    // Where char is signed, a byte of 128 or more would be negative and count as below 32 without
    // this cast.
    auto byte = static_cast<unsigned char>(c);
    return byte < 32 && byte != 9 && byte != 10 && byte != 13;
  });
}

std::u16string FileTitle(std::u16string_view path) {
  std::size_t slash = path.find_last_of(u'\\');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  return std::u16string(name.substr(0, name.find_last_of(u'.')));
}

std::optional<std::u16string> RelativeForm(std::u16string_view path, std::u16string_view folder) {
  if (path.starts_with(u'.') || folder.starts_with(u'.')) {
    return std::nullopt;
  }
  std::u16string lowPath = text::LowerCase(path);
  std::u16string lowFolder = text::LowerCase(folder);
  auto [folderEnd, pathEnd] = std::mismatch(lowFolder.begin(), lowFolder.end(), lowPath.begin(), lowPath.end());
  if (folderEnd == lowFolder.end()) {
    return std::nullopt;  // the path lies inside the folder
  }
  std::size_t differ = static_cast<std::size_t>(folderEnd - lowFolder.begin());
  if (differ < 2) {
    return std::nullopt;  // another drive
  }
  // The common part ends at a folder boundary; without a backslash before the
  // difference there is no common folder at all.
  std::size_t boundary = lowFolder.find_last_of(u'\\', differ - 1);
  if (boundary == std::u16string::npos) {
    return std::nullopt;
  }
  std::size_t common = boundary + 1;
  std::u16string result;
  // For the folder `c:\b\c\` and the path `c:\a\x.exe` the texts differ at index 3 and share
  // `c:\`. The two backslashes in the remaining `b\c\` give `..\..\a\x.exe`.
  auto levels = std::count(lowFolder.begin() + static_cast<std::ptrdiff_t>(common), lowFolder.end(), u'\\');
  for (std::ptrdiff_t i = 0; i < levels; ++i) {
    result += u"..\\";
  }
  result += lowPath.substr(common);
  if (result.size() > kMaxPathChars) {
    return std::nullopt;  // a cut path would name another file
  }
  return result;
}

}  // namespace pickora
