// Downloads from the package servers: one URL into a file, deciphered on the
// way, and one remote name from the first source of a list that delivers it.
// The body is received and deciphered on a thread of the download's own while
// the calling thread writes (and digests) it; the progress dots, the errors and
// the removal of a partial file all happen on the calling thread.
//
// A list download keeps what a broken transfer brought: the next try of the same
// source continues it (resume.h); the next source starts from nothing. A source
// whose transfer broke off after bringing bytes is asked once more before the
// next one: the break is more often the line's than the server's, and one
// source alone would otherwise leave no next try at all. A file completed by
// such a continuation that fails its digest gets one whole transfer from the
// same source before the next is tried (the piece may have been another file's).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "qvpm/fileman/stream.h"
#include "qvpm/u/console.h"
#include "qvpm/u/utils.h"

namespace fileman {

inline constexpr std::size_t kProgressChunk = 262144;

struct CopyResult {
  std::uint64_t count = 0;  // bytes the writer accepted
  u::Error error;
  bool writeFailed = false;  // the error is the writer's, not the reader's
};

// Copies the reader into the writer in chunks of at most 256 KiB, printing "."
// to standard output after each one, the last (short or empty) chunk included:
// n bytes print n / 262144 + 1 dots. End of input is no error. `offset` is
// where in the file the copy begins: the first chunk ends at the file's next
// multiple of 256 KiB, so the chunks of a resumed transfer are those of the file.
// The dots go to `out`; `afterDot`, when given, is told after each dot where in
// the file the copy is.
CopyResult CopyProgress(Writer& writer, Reader& reader, u::Output& out, std::uint64_t offset = 0,
                        const std::function<void(std::uint64_t)>& afterDot = nullptr);

// Fetches `url` into `destination` (created or truncated), through CryptWriter
// keyed with the URL's base name when `decipher` is set. Errors: the transport's,
// "Загрузка файла (<url>): ошибка http <status>" for any status but 200 (nothing
// written), the destination's creation error, or the copy's error (the partial
// file removed).
u::Error DownloadFile(const std::string& destination, const std::string& url, bool decipher);

// Fetches source + "/" + name from the first source that delivers it, always
// deciphering. A later source that worked is swapped with the first one of the
// caller's list. Each failure prints its text on standard error and, when the
// source is given up, "Скачать из <p>-го источника не удалось, следующий..." on
// standard output; when none works: "не удалось скачать файл" (nothing left on
// disk). An empty list is fatal: "Список источников пуст".
u::Error DownloadFileFromUrlList(const std::string& destination, u::StringList& sources, const std::string& name);

// DownloadFileFromUrlList of a file named by its SHA-1 (40 lower-case
// hexadecimal digits), computed while the deciphered bytes are written so the
// file need not be read again. A source whose bytes have another digest fails
// like a broken transfer: `onMismatch` is called with that digest (to say so),
// the file is removed, the failure line is "не сопадает хэш!" and the next
// source is tried from the start. `digest` is that of the last file written.
// Errors: those of DownloadFileFromUrlList, or "не сопадает хэш!" when the last
// source tried served other bytes. `sha256` receives the SHA-256 of the file
// written (64 lower-case hexadecimal digits). With `cancel`, the download gives up (error
// "cancelled") once it becomes true; an empty list is then an error too, never
// the end of the process. With `length` (the catalogue's exact size of the
// archive), a source that announces or sends another length fails at once.
// With `keepAcrossRuns` the transfer's state is kept beside `destination` and
// what an earlier run left there is taken up (kept_transfers.h). Every line and
// dot goes to `out`.
u::Error DownloadVerifiedFromUrlList(const std::string& destination, u::StringList& sources, const std::string& sha1,
                                     std::string& digest, std::string& sha256,
                                     const std::function<void(const std::string&)>& onMismatch, u::Output& out,
                                     const std::atomic<bool>* cancel = nullptr,
                                     std::optional<std::uint64_t> length = std::nullopt, bool keepAcrossRuns = false);

// What one try of one source gave the list walk.
struct SourceTry {
  u::Error error;      // none: the source delivered
  bool again = false;  // broke off after bringing bytes: the same source once more
  bool whole = false;  // with `again`: the kept bytes are gone, a whole transfer is
                       // asked (once per source, besides the one retry after a break)
};
using UrlFetcher = std::function<SourceTry(const std::string& url)>;

// The list walk with any fetcher (tests, and the downloads above): the lines
// and the swap as DownloadFileFromUrlList describes them. With `cancel` set and
// true, the walk stops before the next try with the error "cancelled". The
// lines go to `out`.
u::Error DownloadFromUrlListWith(u::StringList& sources, const std::string& name, const UrlFetcher& fetch,
                                 u::Output& out, const std::atomic<bool>* cancel = nullptr);

// Swaps `working` (a source that delivered) with the first entry of `sources`,
// as the list download does with its own list; nothing when it is first or absent.
void MoveSourceToFront(u::StringList& sources, const std::string& working);

}  // namespace fileman
