/*
 * Downloads a file over several tries, continuing from the bytes already on disk. In attempt(),
 * requestFor() decides what to ask for, openFor() judges the answer, and the body then runs
 * through the optional cipher and the read-ahead thread into the file and both digests. kept_, the
 * digests and the file must describe the same bytes, because the next try builds on all three.
 * restart() resets the state in memory, and discard() removes the file as well. hexDigest()
 * belongs after a try that completed the file.
 */
#include "qvpm/fileman/resume.h"

#include "qvpm/fileman/crypt.h"
#include "qvpm/fileman/download.h"
#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/helpers.h"
#include "qvpm/fileman/http_headers.h"
#include "qvpm/fileman/prefetch.h"
#include "qvpm/fileman/tempfile.h"

namespace fileman {
namespace {

// Passes everything on to the file and digests what the file accepted.
class SummingWriter : public Writer {
 public:
  SummingWriter(Writer& target, Sha1& sha, Sha256& sha256) : target_(target), sha_(sha), sha256_(sha256) {}
  u::Error write(const char* data, std::size_t size) override {
    if (u::Error e = target_.write(data, size)) {
      return e;
    }
    sha_.update(data, size);
    sha256_.update(data, size);
    return {};
  }

 private:
  Writer& target_;
  Sha1& sha_;
  Sha256& sha256_;
};

u::Error httpError(const std::string& url, int status) {
  return u::Error("Загрузка файла (" + url + "): ошибка http " + std::to_string(status));
}

}  // namespace

ResumableFile::ResumableFile(std::string destination, bool decipher, HttpGetter get)
    : destination_(std::move(destination)), decipher_(decipher), get_(std::move(get)),
      sha_(std::make_unique<Sha1>()), sha256_(std::make_unique<Sha256>()) {
  if (!get_) {
    get_ = [](const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>& response) {
      return HttpGet(url, request, response);
    };
  }
}

// The file itself is left alone: with kept_ at 0 the next try that gets a body opens it with "wb",
// which empties it.
void ResumableFile::restart() {
  kept_ = 0;
  sha_ = std::make_unique<Sha1>();
  sha256_ = std::make_unique<Sha256>();
  complete_ = false;
  etag_.clear();
  lastModified_.clear();
}

void ResumableFile::discard() {
  // A destination this object never opened is not its to delete.
  if (created_) {
    RemoveQuietly(destination_);
    created_ = false;
  }
  restart();
}

std::string ResumableFile::hexDigest() {
  const Sha256Digest digest256 = sha256_->finish();
  // Stored on the side, so hexSha256() has the value only after hexDigest() has run.
  hexSha256_ = HexLower(digest256.data(), digest256.size());
  const Sha1Digest digest = sha_->finish();
  return HexLower(digest.data(), digest.size());
}

// Whether the answer continues the kept bytes (append) or starts the file anew.
u::Error ResumableFile::openFor(int status, const HttpResponse& response, const std::string& url, bool& append) {
  append = false;
  // With 1000 bytes kept, the range must begin at exactly 1000; another start would leave a gap or
  // repeat bytes. A 206 when nothing was kept falls through and is an error, since no range was
  // asked for.
  if (status == 206 && kept_ > 0) {
    ContentRange range;
    if (!ParseContentRange(response.header("Content-Range"), range) || range.first != kept_) {
      return httpError(url, status);
    }
    append = true;
    return {};
  }
  if (status != 200) {
    return httpError(url, status);
  }
  if (kept_ > 0) {
    u::Debug("resume: the server sends the whole file again:", url);
    // Must happen before attempt() positions the keystream and feeds the digests, as both have to
    // begin again at byte 0.
    restart();
  }
  return {};
}

HttpRequest ResumableFile::requestFor(const std::string& url, HttpRequest request) {
  const std::string name = decipher_ ? UrlBaseName(url) : std::string();
  if (complete_ || name != name_) {
    restart();  // a finished file is never continued; another name is another keystream
  }
  name_ = name;
  request.rangeStart = kept_;
  request.cancel = cancel_;
  if (kept_ > 0) {
    request.ifNoneMatch.clear();  // validators belong to a whole copy, not to a piece
    request.ifModifiedSince.clear();
  }
  return request;
}

ResumableFile::Try ResumableFile::attempt(const std::string& url, HttpRequest asked) {
  const HttpRequest request = requestFor(url, std::move(asked));
  // Judged on the request as sent, after requestFor() may have dropped the validators. A 304 that
  // nobody asked for goes on to openFor() and is an error.
  const bool conditional = !request.ifNoneMatch.empty() || !request.ifModifiedSince.empty();
  std::unique_ptr<HttpResponse> response;
  if (u::Error e = get_(url, request, response)) {
    return {e};
  }
  const int status = response->status();
  if (status == 304 && conditional) {
    return {u::Error(), false, true};
  }
  bool append = false;
  if (u::Error e = openFor(status, *response, url, append)) {
    return {e};
  }
  std::unique_ptr<Rc4> cipher;
  if (decipher_) {
    if (u::Error e = KeystreamAt(name_, kept_, cipher)) {
      return {e};
    }
  }
  std::FILE* raw = nullptr;
  // Opened only once the answer is accepted, so an error status cannot truncate the bytes kept
  // from earlier tries.
  if (u::Error e = OpenFile(destination_, append ? "ab" : "wb", raw)) {
    return {e};
  }
  created_ = true;
  // Copied now because the response is moved into `body` below and is gone by the time the copy
  // ends.
  const std::string etag = response->header("ETag");
  const std::string lastModified = response->header("Last-Modified");
  FileWriter file(raw);
  SummingWriter summing(file, *sha_, *sha256_);
  std::unique_ptr<Reader> body = std::move(response);
  if (cipher) {
    body = CipherReaderOf(std::move(body), std::move(cipher));
  }
  // Wrapped around the cipher, so receiving and deciphering run on the background thread while
  // this one writes and digests.
  body = Prefetch(std::move(body));
  const CopyResult copied = CopyProgress(summing, *body, kept_);
  body.reset();  // joins the receiving thread and closes the response
  const u::Error closed = file.close();
  // Counted even when the transfer broke off: 1000 kept and 500 new bytes make the next try ask
  // for "bytes=1500-".
  kept_ += copied.count;
  // After a failed write or close the file may no longer match the digests, so nothing of it can
  // be continued.
  if (copied.writeFailed || closed) {
    discard();
    return {copied.error ? copied.error : closed};
  }
  if (copied.error) {
    return {copied.error, copied.count > 0};
  }
  complete_ = true;
  // Validators are stored only for a complete file; a partial one must not be taken for the
  // version they name.
  etag_ = etag;
  lastModified_ = lastModified;
  return {};
}

}  // namespace fileman
