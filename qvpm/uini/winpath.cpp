/*
 * Path handling here is plain text work and never asks the file system. VolumeLength decides where
 * the volume ends, and the other functions treat what follows as elements split at either slash.
 * Clean does the normalising; Join and Dir build their text first and pass it through Clean, so
 * both share its rules for dots, doubled separators and roots.
 */
#include "qvpm/uini/winpath.h"

#include <vector>

namespace uini::winpath {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

size_t VolumeLength(std::string_view p) {
  // Setting bit 0x20 folds ASCII capitals to lower case, so one range test accepts "C:" and "c:".
  if (p.size() >= 2 && p[1] == ':' && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z')) {
    return 2;
  }
  if (p.size() >= 3 && isSeparator(p[0]) && isSeparator(p[1]) && !isSeparator(p[2])) {
    size_t at = 2;
    while (at < p.size() && !isSeparator(p[at])) {
      ++at;
    }
    // A share counts only when text follows the server's separator: "\\srv\share\x" gives 11,
    // while "\\srv" and "\\srv\" give 0.
    if (at + 1 < p.size()) {
      ++at;
      while (at < p.size() && !isSeparator(p[at])) {
        ++at;
      }
      return at;
    }
  }
  return 0;
}

std::vector<std::string> FolderChain(std::string_view path) {
  std::vector<std::string> chain;
  // The separator right after the volume (the root of a drive) is skipped too.
  for (size_t at = VolumeLength(path) + 1; at <= path.size(); ++at) {
    if (at == path.size() || isSeparator(path[at])) {
      // A separator just before the cut means a doubled or trailing one, whose prefix is already
      // in the chain.
      if (!isSeparator(path[at - 1])) {
        chain.emplace_back(path.substr(0, at));
      }
    }
  }
  return chain;
}

std::string Clean(std::string_view path) {
  const size_t volume = VolumeLength(path);
  std::string out(path.substr(0, volume));
  for (char& c : out) {
    if (c == '/') {
      c = '\\';
    }
  }
  const std::string_view rest = path.substr(volume);
  if (rest.empty() && volume > 2) {
    return out;  // a network share alone stays as it is ("C:" alone becomes "C:.")
  }
  const bool rooted = !rest.empty() && isSeparator(rest.front());
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Running one step past the end closes the last element in the same way as one ended by a
  // separator.
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i != rest.size() && !isSeparator(rest[i])) {
      continue;
    }
    const std::string_view element = rest.substr(start, i - start);
    start = i + 1;
    if (element.empty() || element == ".") {
      continue;
    }
    if (element == "..") {
      // ".." removes the element before it; with nothing to remove it stays in a relative path and
      // vanishes at a root, so "a\..\..\b" gives "..\b" and "\..\b" gives "\b".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(element);
      }
      continue;
    }
    parts.push_back(element);
  }
  if (rooted) {
    out += '\\';
  } else if (volume == 0 && !parts.empty() && VolumeLength(parts.front()) == 2) {
    // A relative path whose first element reads as a drive ("a\..\C:x") keeps
    // ".\" in front: it stays relative, and cleaning it again changes nothing.
    out += ".\\";
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      out += '\\';
    }
    out += parts[i];
  }
  if (!rooted && parts.empty()) {
    out += '.';
  }
  return out;
}

std::string Join(std::initializer_list<std::string_view> elements) {
  std::string joined;
  bool any = false;
  for (std::string_view element : elements) {
    if (element.empty()) {
      continue;
    }
    if (any) {
      joined += '\\';
    }
    joined += element;
    any = true;
  }
  // Clean would turn an empty string into ".", so the all-empty case is answered separately.
  return any ? Clean(joined) : std::string();
}

std::string Dir(std::string_view path) {
  const size_t volume = VolumeLength(path);
  size_t last = path.size();
  // The cut keeps the separator, so a root survives: "C:\a" leaves "\" and gives "C:\", and
  // "C:\a\b" gives "C:\a".
  while (last > volume && !isSeparator(path[last - 1])) {
    --last;
  }
  std::string dir = Clean(path.substr(volume, last - volume));
  if (dir == "." && volume > 2) {
    return std::string(path.substr(0, volume));
  }
  return std::string(path.substr(0, volume)) + dir;
}

std::string Base(std::string_view path) {
  if (path.empty()) {
    return ".";
  }
  while (!path.empty() && isSeparator(path.back())) {
    path.remove_suffix(1);
  }
  path.remove_prefix(VolumeLength(path));
  size_t at = path.size();
  while (at > 0 && !isSeparator(path[at - 1])) {
    --at;
  }
  path.remove_prefix(at);
  // Nothing is left when the path was only separators or only a volume, such as "C:\".
  return path.empty() ? std::string("\\") : std::string(path);
}

}  // namespace uini::winpath
