// A download that survives a broken transfer: what earlier tries wrote stays
// on disk, deciphered, with the SHA-1 of those bytes and the keystream's
// position, and the next try asks only for the rest ("Range: bytes=<k>-").
// Kept bytes belong to the URL that sent them and to the validators it sent
// with them (ETag, Last-Modified, the whole length): only that URL continues
// them, and only with a 206 whose Content-Range begins at k and whose
// validators are the same; another URL starts the file from nothing (mirrors
// differ, and a piece of one joined to the rest of another is a file neither
// has). A 200 answer is read from the start; a 416, or a 206 of another file,
// drops the kept bytes and asks for one whole transfer; any other status is a
// failure that leaves the kept bytes for a later try of the same URL.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/http.h"
#include "qvpm/fileman/transfer_guard.h"
#include "qvpm/u/console.h"

namespace fileman {

class ResumableFile {
 public:
  // `destination` is created (or truncated) by the first try that gets a body.
  // With `decipher` the body passes through the keystream of the URL's base
  // name. The dots and debugging lines go to `out`. `get` stands in for
  // HttpGet in tests.
  ResumableFile(std::string destination, bool decipher, u::Output& out, HttpGetter get = {});
  ResumableFile(const ResumableFile&) = delete;
  ResumableFile& operator=(const ResumableFile&) = delete;

  struct Try {
    u::Error error;            // none: the file is complete (or not modified)
    bool grew = false;         // worth one more try of the same URL: the transfer broke off
                               // after bringing bytes at a useful rate (they are kept), or the
                               // kept bytes were dropped and the next try is a whole one
    bool notModified = false;  // a 304 answer to the validators sent: nothing written
    bool continued = false;    // the file was completed by continuing kept bytes
  };

  // One try of `url`; `request` may carry validators (sent only when no bytes
  // are kept). Prints the progress dots of CopyProgress, counted from the
  // file's start: a chunk that a resumed transfer begins is filled only up to
  // the next 256 KiB of the file. Errors: the transport's, "Загрузка файла
  // (<url>): ошибка http <status>" (also for a 206 that does not continue the
  // kept bytes), the copy's. A file that cannot be written is removed.
  Try attempt(const std::string& url, HttpRequest request = {});

  // A transfer in progress gives up when `cancel` becomes true.
  void setCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  // The file's exact length, when the catalogue names it: an answer that
  // announces another length fails at once, and so does a body that runs past
  // it; a body that ends short of it is a broken transfer.
  void setExpectedLength(std::optional<std::uint64_t> length) { expected_ = length; }
  // The most the file may be, when its exact length is not known: an answer
  // that announces more fails at once, and so does a body that runs past it.
  void setLengthBound(std::uint64_t most) { bound_ = most; }
  // The stall rule and the clock it is measured with (tests shorten both).
  void setStallRule(StallRule rule, SteadyClock clock = {}) {
    stallRule_ = rule;
    clock_ = std::move(clock);
  }

  // Bytes on disk.
  std::uint64_t size() const { return kept_; }
  // 40 lower-case hexadecimal digits of the complete file's SHA-1; once per
  // completion. Its SHA-256 is then hexSha256 (64 digits).
  std::string hexDigest();
  const std::string& hexSha256() const { return hexSha256_; }
  // The validators of the answer that completed the file (empty when it had
  // none). A Last-Modified is given only when it is at least a second older
  // than the answer's Date (LastModifiedIsStrong).
  const std::string& etag() const { return etag_; }
  const std::string& lastModified() const { return lastModified_; }

  // Removes what this object wrote; the next try starts from nothing.
  void discard();

  // Keeps the transfer's state beside the destination while bytes arrive, so
  // that a later run can take it up (kept_transfers.h), and takes up what an
  // earlier run left there: its bytes (digested again) and their source.
  void keepAcrossRuns();

 private:
  HttpRequest requestFor(const std::string& url, HttpRequest request);
  Try receive(std::unique_ptr<HttpResponse> response, const std::string& url, bool append);
  Try openFor(int status, const HttpResponse& response, const std::string& url, bool& append);
  bool sameFile(const HttpResponse& response, std::uint64_t total) const;
  u::Error lengthError(const HttpResponse& response, int status, const std::string& url) const;
  void restart();

  std::string destination_;
  bool decipher_;
  HttpGetter get_;
  const std::atomic<bool>* cancel_ = nullptr;
  u::Output* out_;
  std::string name_;                         // the keystream's name of the kept bytes
  std::string url_;                          // the URL that sent them
  std::string keptEtag_, keptLastModified_;  // and its validators for them
  std::optional<std::uint64_t> keptTotal_;   // the whole length it announced
  std::string answerDate_;                   // the Date of the latest answer
  std::optional<std::uint64_t> expected_;
  std::optional<std::uint64_t> bound_;
  StallRule stallRule_;
  SteadyClock clock_;
  std::uint64_t kept_ = 0;
  std::unique_ptr<Sha1> sha_;  // of the kept bytes
  std::unique_ptr<Sha256> sha256_;
  std::string hexSha256_;
  bool complete_ = false;
  bool created_ = false;    // the destination is ours to remove
  bool keepState_ = false;  // a state file goes beside the destination
  std::string etag_, lastModified_;
};

}  // namespace fileman
