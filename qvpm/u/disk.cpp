#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qvpm/u/disk.h"

namespace u {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

NativePath NativePath::operator/(std::string_view name) const {
  std::string joined = text_;
  if (!joined.empty() && !isSeparator(joined.back()) && !name.empty()) {
    joined += kSeparator;
  }
  joined += name;
  return NativePath(std::move(joined));
}

NativePath NativePath::parent() const {
  std::size_t end = text_.size();
  while (end > 1 && isSeparator(text_[end - 1])) {
    --end;
  }
  while (end > 0 && !isSeparator(text_[end - 1])) {
    --end;
  }
  while (end > 1 && isSeparator(text_[end - 1])) {
    --end;
  }
  return NativePath(text_.substr(0, end));
}

std::string_view NativePath::name() const {
  std::string_view view(text_);
  while (view.size() > 1 && isSeparator(view.back())) {
    view.remove_suffix(1);
  }
  const std::size_t at = view.find_last_of("/\\");
  return at == std::string_view::npos ? view : view.substr(at + 1);
}

NativePath HostPath::native() const {
  std::string native = text_;
#ifndef _WIN32
  std::replace(native.begin(), native.end(), '\\', '/');
#endif
  return NativePath(std::move(native));
}

HostPath HostPath::FromNative(const NativePath& path) {
  std::string own = path.str();
  std::replace(own.begin(), own.end(), '/', '\\');
  return HostPath(std::move(own));
}

namespace disk {

PiecesRead ReadPieces(const NativePath& path, const std::function<void(std::string_view)>& take) {
  PiecesRead result;
  std::FILE* file = nullptr;
  if ((result.open = OpenStream(path, "rb", file))) {
    return result;
  }
  char buffer[64 * 1024];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    if (n > 0) {
      take(std::string_view(buffer, n));
    }
    if (n < sizeof buffer) {
      if (std::ferror(file)) {
        result.read = Error("read " + path.str() + ": " + std::strerror(errno));
      }
      break;
    }
  }
  std::fclose(file);  // only read: nothing of ours is lost if the close fails
  return result;
}

}  // namespace disk

}  // namespace u
