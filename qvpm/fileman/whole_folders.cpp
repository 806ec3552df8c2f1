#include "qvpm/fileman/whole_folders.h"

#include "qvpm/fileman/aside_folders.h"

namespace fileman {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string WholeFolders::identity(const std::string& path) { return PathIdentity(path); }

bool WholeFolders::covers(const std::string& from, Moves& moves) {
  if (from.size() <= staged_.size() || from.compare(0, staged_.size(), staged_) != 0) {
    return false;
  }
  std::size_t begin = staged_.size();
  while (begin < from.size() && isSeparator(from[begin])) {
    ++begin;
  }
  std::size_t end = begin;
  while (end < from.size() && !isSeparator(from[end])) {
    ++end;
  }
  if (end == begin) {
    return false;  // the staged folder itself
  }
  const std::string top = from.substr(begin, end - begin);
  const auto [at, added] = tops_.try_emplace(identity(top), false);
  if (added) {
    at->second = moveWhole(top, moves);
  }
  return at->second;
}

bool WholeFolders::moveWhole(const std::string& top, Moves& moves) {
  const u::NativePath from = u::NativePath(staged_) / top;
  const u::NativePath to = u::NativePath(destination_) / top;
  u::disk::Kind source = u::disk::Kind::Missing;
  u::disk::Kind target = u::disk::Kind::File;
  if (u::disk::Examine(from, source) || source != u::disk::Kind::Directory || u::disk::Examine(to, target) ||
      target != u::disk::Kind::Missing) {
    return false;  // a file, or a name taken: file by file, by the usual rules
  }
  if (u::disk::MakeDirs(u::NativePath(destination_)) || u::disk::Rename(from, to)) {
    return false;  // the moves one by one report what stands in the way
  }
  moves.emplace_back(from, to);
  return true;
}

}  // namespace fileman
