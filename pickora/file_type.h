// What a file path says about its type, and path forms the chooser offers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pickora {

// The type key of a file: the text after the last dot of its name, lower-cased in the
// path itself (the program started later sees the lower-cased extension); "(no ext)"
// when the name has no dot (a dot in a folder name does not count).
std::u16string TakeTypeKey(std::u16string& path);

// How many leading bytes the content check looks at.
inline constexpr std::size_t kContentCheckBytes = 255;

// Content check over the file's size and up to its first 255 bytes: empty files and
// files beginning with a byte-order mark are text; otherwise a control byte other than
// tab, line feed and carriage return means binary.
bool LooksLikeText(std::uint64_t size, std::string_view head);

// The file name after the last backslash, without the part from its last dot.
std::u16string FileTitle(std::u16string_view path);

// Longest path the dialog's boxes hold.
inline constexpr std::size_t kMaxPathChars = 511;

// `path` written relative to `folder` (which ends with a backslash), lower-cased, with
// one "..\" per folder level climbed. Nothing when either begins with ".", when the
// path lies inside the folder, on another drive, or would exceed 511 characters.
std::optional<std::u16string> RelativeForm(std::u16string_view path, std::u16string_view folder);

}  // namespace pickora
