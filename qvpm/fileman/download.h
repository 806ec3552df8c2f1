// Downloads from the package servers: one URL into a file, deciphered on the
// way, and one remote name from the first source of a list that delivers it.
// The body is received and deciphered on a thread of the download's own while
// the calling thread writes (and digests) it; the progress dots, the errors and
// the removal of a partial file all happen on the calling thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "qvpm/fileman/stream.h"
#include "qvpm/u/utils.h"

namespace fileman {

inline constexpr std::size_t kProgressChunk = 262144;

struct CopyResult {
  std::uint64_t count = 0;
  u::Error error;
};

// Copies the reader into the writer in chunks of at most 256 KiB, printing "."
// to standard output after each one, the last (short or empty) chunk included:
// n bytes print n / 262144 + 1 dots. End of input is no error.
CopyResult CopyProgress(Writer& writer, Reader& reader);

// Fetches `url` into `destination` (created or truncated), through CryptWriter
// keyed with the URL's base name when `decipher` is set. Errors: the transport's,
// "Загрузка файла (<url>): ошибка http <status>" for any status but 200 (nothing
// written), the destination's creation error, or the copy's error (the partial
// file removed).
u::Error DownloadFile(const std::string& destination, const std::string& url, bool decipher);

// Fetches source + "/" + name from the first source that delivers it, always
// deciphering. A later source that worked is swapped with the first one of the
// caller's list. Each failure prints its text on standard error and
// "Скачать из <p>-го источника не удалось, следующий..." on standard output;
// when none works: "не удалось скачать файл". An empty list is fatal:
// "Список источников пуст".
u::Error DownloadFileFromUrlList(const std::string& destination, u::StringList& sources, const std::string& name);

// DownloadFileFromUrlList of a file named by its SHA-1 (40 lower-case
// hexadecimal digits), computed while the deciphered bytes are written so the
// file need not be read again. A source whose bytes have another digest fails
// like a broken transfer: `onMismatch` is called with that digest (to say so),
// the file is removed, the failure line is "не сопадает хэш!" and the next
// source is tried. `digest` is that of the last file written. Errors: those of
// DownloadFileFromUrlList, or "не сопадает хэш!" when the last source tried
// served other bytes.
u::Error DownloadVerifiedFromUrlList(const std::string& destination, u::StringList& sources, const std::string& sha1,
                                     std::string& digest, const std::function<void(const std::string&)>& onMismatch);

// The list walk with another fetcher in place of DownloadFile (tests).
using UrlFetcher = std::function<u::Error(const std::string& destination, const std::string& url)>;
u::Error DownloadFromUrlListWith(const std::string& destination, u::StringList& sources, const std::string& name,
                                 const UrlFetcher& fetch);

}  // namespace fileman
