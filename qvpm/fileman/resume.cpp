#include "qvpm/fileman/resume.h"

#include "qvpm/fileman/connect_retry.h"
#include "qvpm/fileman/console_progress.h"
#include "qvpm/fileman/crypt.h"
#include "qvpm/fileman/download.h"
#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/helpers.h"
#include "qvpm/fileman/http_headers.h"
#include "qvpm/fileman/kept_transfers.h"
#include "qvpm/fileman/prefetch.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/fileman/transfer_guard.h"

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

std::optional<std::uint64_t> number(const std::string& text) {
  std::uint64_t value = 0;
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  for (const char c : text) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The whole file's length as the answer gives it: a 206's Content-Range total,
// a 200's Content-Length.
std::optional<std::uint64_t> announcedTotal(int status, const HttpResponse& response) {
  if (status == 206) {
    ContentRange range;
    return ParseContentRange(response.header("Content-Range"), range) ? range.total : std::nullopt;
  }
  return number(response.header("Content-Length"));
}

}  // namespace

ResumableFile::ResumableFile(std::string destination, bool decipher, u::Output& out, HttpGetter get)
    : destination_(std::move(destination)),
      decipher_(decipher),
      get_(std::move(get)),
      out_(&out),
      sha_(std::make_unique<Sha1>()),
      sha256_(std::make_unique<Sha256>()) {
  if (!get_) {
    // A parallel fetch may crowd the server's queue.
    get_ = [out = out_](const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>& response) {
      return HttpGetAmongOthers(url, request, response, *out);
    };
  }
}

void ResumableFile::restart() {
  kept_ = 0;
  keptEtag_.clear();
  keptLastModified_.clear();
  keptTotal_.reset();
  sha_ = std::make_unique<Sha1>();
  sha256_ = std::make_unique<Sha256>();
  complete_ = false;
  etag_.clear();
  lastModified_.clear();
}

void ResumableFile::discard() {
  if (created_) {
    RemoveQuietly(destination_);
    created_ = false;
  }
  if (keepState_) {
    ForgetKeptTransfer(destination_);
  }
  restart();
}

void ResumableFile::keepAcrossRuns() {
  keepState_ = true;
  const std::optional<KeptTransfer> kept = LoadKeptTransfer(destination_);
  if (!kept) {
    return;
  }
  created_ = true;
  std::FILE* raw = nullptr;
  if (OpenFile(destination_, "rb", raw)) {
    discard();
    return;
  }
  FileReader reader(raw);
  std::vector<char> buffer(kProgressChunk);
  std::uint64_t size = 0;
  for (std::size_t got = 1; got > 0;) {
    if (reader.read(buffer.data(), buffer.size(), got)) {
      discard();
      return;
    }
    sha_->update(buffer.data(), got);
    sha256_->update(buffer.data(), got);
    size += got;
  }
  if (kept->total && size >= *kept->total) {
    discard();  // a whole file that was never checked, or more: nothing to continue
    return;
  }
  kept_ = size;
  url_ = kept->url;
  name_ = decipher_ ? UrlBaseName(url_) : std::string();
  keptEtag_ = kept->etag;
  keptLastModified_ = kept->lastModified;
  keptTotal_ = kept->total;
  u::DebugTo(*out_, "resume: taking up the transfer an earlier run left:", url_);
}

std::string ResumableFile::hexDigest() {
  const Sha256Digest digest256 = sha256_->finish();
  // Stored on the side, so hexSha256() has the value only after hexDigest() has run.
  hexSha256_ = HexLower(digest256.data(), digest256.size());
  const Sha1Digest digest = sha_->finish();
  return HexLower(digest.data(), digest.size());
}

// Another length than the catalogue's is another file: nothing of it is read.
u::Error ResumableFile::lengthError(const HttpResponse& response, int status, const std::string& url) const {
  const std::optional<std::uint64_t> total = announcedTotal(status, response);
  if (!expected_ && bound_ && total && *total > *bound_) {
    return u::Error("Get \"" + url + "\": the answer's length " + std::to_string(*total) + " is more than the " +
                    std::to_string(*bound_) + " allowed");
  }
  if (!expected_ || !total || *total == *expected_) {
    return {};
  }
  return u::Error("Get \"" + url + "\": the answer's length " + std::to_string(*total) + " is not the archive's " +
                  std::to_string(*expected_));
}

// The 206 is of the file whose piece is kept: the validators given with the
// piece are given again, and so is the whole length.
bool ResumableFile::sameFile(const HttpResponse& response, std::uint64_t total) const {
  return response.header("ETag") == keptEtag_ && response.header("Last-Modified") == keptLastModified_ &&
         (!keptTotal_ || *keptTotal_ == total);
}

// Whether the answer continues the kept bytes (append) or starts the file anew.
ResumableFile::Try ResumableFile::openFor(int status, const HttpResponse& response, const std::string& url,
                                          bool& append) {
  append = false;
  if (status == 206 && kept_ > 0) {
    ContentRange range;
    if (!ParseContentRange(response.header("Content-Range"), range) || range.first != kept_) {
      return {httpError(url, status)};
    }
    if (!sameFile(response, range.total.value_or(0))) {
      u::DebugTo(*out_, "resume: the source changed the file since its piece was kept:", url);
      restart();
      return {httpError(url, status), true};
    }
    append = true;
    return {lengthError(response, status, url)};
  }
  if (status == 416 && kept_ > 0) {
    restart();  // the piece is not of this file, or is all of it: a whole transfer next
    return {httpError(url, status), true};
  }
  if (status != 200) {
    return {httpError(url, status)};
  }
  if (kept_ > 0) {
    u::DebugTo(*out_, "resume: the server sends the whole file again:", url);
    restart();
  }
  return {lengthError(response, status, url)};
}

HttpRequest ResumableFile::requestFor(const std::string& url, HttpRequest request) {
  const std::string name = decipher_ ? UrlBaseName(url) : std::string();
  // A finished file is never continued; another name is another keystream;
  // another URL may serve another file under the same name.
  if (complete_ || name != name_ || url != url_) {
    restart();
  }
  name_ = name;
  url_ = url;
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
  if (Try opened = openFor(status, *response, url, append); opened.error) {
    return opened;
  }
  answerDate_ = response->header("Date");
  if (!append) {
    keptEtag_ = response->header("ETag");
    keptLastModified_ = response->header("Last-Modified");
    keptTotal_ = announcedTotal(status, *response);
    if (keepState_) {
      SaveKeptTransfer(destination_, {url, keptEtag_, keptLastModified_, keptTotal_}, *out_);
    }
  }
  return receive(std::move(response), url, append);
}

ResumableFile::Try ResumableFile::receive(std::unique_ptr<HttpResponse> response, const std::string& url, bool append) {
  std::unique_ptr<Rc4> cipher;
  if (decipher_) {
    if (u::Error e = KeystreamAt(name_, kept_, cipher)) {
      return {e};
    }
  }
  std::FILE* raw = nullptr;
  if (u::Error e = OpenFile(destination_, append ? "ab" : "wb", raw)) {
    return {e};
  }
  created_ = true;
  FileWriter file(raw);
  SummingWriter summing(file, *sha_, *sha256_);
  GuardState guard;
  std::optional<std::uint64_t> left;
  if (const std::optional<std::uint64_t> most = expected_ ? expected_ : bound_) {
    left = *most > kept_ ? *most - kept_ : 0;
  }
  HttpResponse* http = response.get();  // lives until `body` is reset
  std::unique_ptr<Reader> body = GuardTransfer(std::move(response), url, left, guard, stallRule_, clock_);
  if (cipher) {
    body = CipherReaderOf(std::move(body), std::move(cipher));
  }
  body = Prefetch(std::move(body), PrefetchCancel{cancel_, [http] { http->abort(); }});
  // Drawn beside the dots, where the dots go: a worker's transcript keeps both
  // for its turn on the console.
  ConsoleProgress progress(expected_.value_or(0), OutputIsConsole(), *out_);
  const CopyResult copied = CopyProgress(summing, *body, *out_, kept_, [&](std::uint64_t at) { progress.show(at); });
  progress.clear();
  body.reset();  // joins the receiving thread and closes the response
  const u::Error closed = file.close();
  kept_ += copied.count;
  if (copied.writeFailed || closed) {
    discard();
    return {copied.error ? copied.error : closed};
  }
  if (guard.overlong) {
    restart();  // more than the file: what came is not the file
    return {copied.error};
  }
  if (!copied.error && expected_ && kept_ != *expected_) {
    return {u::Error("Get \"" + url + "\": unexpected EOF"), copied.count > 0};
  }
  if (copied.error) {
    // A stalled source is not asked again: it would only stall again.
    return {copied.error, copied.count > 0 && !guard.stalled};
  }
  complete_ = true;
  if (keepState_) {
    ForgetKeptTransfer(destination_);  // whole now: the caller checks and uses it
  }
  etag_ = keptEtag_;
  lastModified_ = LastModifiedIsStrong(keptLastModified_, answerDate_) ? keptLastModified_ : std::string();
  return {u::Error(), false, false, append};
}

}  // namespace fileman
