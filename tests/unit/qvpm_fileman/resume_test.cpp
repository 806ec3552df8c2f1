// A broken transfer goes on where it stopped: the fake servers below serve one
// enciphered file and can break off, ignore ranges or answer ranges wrongly.
#include <gtest/gtest.h>

#include <map>

#include "qvpm/fileman/crypt.h"
#include "qvpm/fileman/download.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/http_headers.h"
#include "qvpm/fileman/kept_transfers.h"
#include "qvpm/fileman/resume.h"
#include "test_support.h"

namespace fileman {
namespace {

constexpr std::size_t kChunk = kProgressChunk;

// Keeps what is written in memory and never reports an error; enciphered() uses it to catch the
// output of the cipher.
class Collect : public Writer {
 public:
  u::Error write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return {};
  }
  std::string bytes;
};

// A response over a string: the body, then an error when `broken`.
class FakeResponse : public HttpResponse {
 public:
  FakeResponse(int status, std::map<std::string, std::string> headers, std::string body, bool broken)
      : status_(status), headers_(std::move(headers)), body_(std::move(body)), broken_(broken) {}
  int status() const override { return status_; }
  // The lookup is case-sensitive, so a name must be spelt as answer() stores it. A header that was
  // not sent reads as an empty string, the same as one sent empty.
  std::string header(std::string_view name) const override {
    const auto it = headers_.find(std::string(name));
    return it == headers_.end() ? std::string() : it->second;
  }
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    // One read yields at most 100000 bytes, even when the caller offers more room, so a caller has
    // to loop until it gets none.
    got = std::min({capacity, body_.size() - at_, std::size_t{100000}});
    std::copy_n(body_.data() + at_, got, buffer);
    at_ += got;
    // The error comes only from a read that finds nothing left, so the bytes before the break are
    // always handed over first. Without `broken_` the same empty read is the normal end.
    if (got == 0 && broken_) {
      return u::Error("connection reset");
    }
    return {};
  }

 private:
  int status_;
  std::map<std::string, std::string> headers_;
  std::string body_;
  std::size_t at_ = 0;
  bool broken_;
};

// How a server answers. `breakAt` > 0: its first answer ends after that many
// bytes of the file. `ignoresRange`: always 200 with everything. `rangeShift`:
// a 206 that says it starts this much later than asked. `status`: an answer
// with that status and no body. `etag`: 304 to If-None-Match with this value.
struct Behaviour {
  std::uint64_t breakAt = 0;
  bool ignoresRange = false;
  std::uint64_t rangeShift = 0;
  int status = 0;
  std::string etag;
  std::string trailing;  // bytes sent (and announced) after the file's own
};

// With `at` 0 nothing breaks, and this is just a server that sends an ETag, as one row of the
// kept-bytes table uses it.
Behaviour breaking(std::uint64_t at, std::string etag = "") {
  Behaviour b;
  b.breakAt = at;
  b.etag = std::move(etag);
  return b;
}
Behaviour ignoringRanges() {
  Behaviour b;
  b.ignoresRange = true;
  return b;
}
Behaviour shiftingRanges(std::uint64_t shift) {
  Behaviour b;
  b.rangeShift = shift;
  return b;
}
Behaviour answering(int status) {
  Behaviour b;
  b.status = status;
  return b;
}

// What one call of the getter asked for. The defaulted comparison lets a test check a whole list
// of requests at once, order included; a rangeStart of 0 stands for a request for the whole file.
struct Request {
  std::string url;
  std::uint64_t rangeStart;
  std::string ifNoneMatch;
  bool operator==(const Request&) const = default;
};

// Stands in for the network: getter() notes each request, finds the behaviour by the start of the
// URL and builds a response from the one stored file. The behaviour is looked up at each call, so
// a test can replace byPrefix between two tries of the same ResumableFile.
class FakeServers {
 public:
  explicit FakeServers(std::string stored) : stored_(std::move(stored)) {}
  std::map<std::string, Behaviour> byPrefix;
  std::vector<Request> requests;

  HttpGetter getter() {
    // The lambda holds `this`, so the servers must outlive every file that uses the getter. The
    // call itself never fails; failures show only in the status or while the body is read.
    return [this](const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>& response) {
      requests.push_back({url, request.rangeStart, request.ifNoneMatch});
      response = answer(behaviourOf(url), request);
      return u::Error();
    };
  }

 private:
  // Returns a reference, not a copy, because answer() clears breakAt in it and the next request
  // must see that. With several matching prefixes the first in map order wins.
  Behaviour& behaviourOf(const std::string& url) {
    for (auto& [prefix, behaviour] : byPrefix) {
      if (url.starts_with(prefix)) {
        return behaviour;
      }
    }
    // A URL no prefix matches gets a well-behaved server. The object is shared by all tests, which
    // is harmless as its breakAt stays 0 and answer() changes nothing else.
    static Behaviour plain;
    return plain;
  }

  // The order of the checks matters: a fixed status beats everything, then a matching validator
  // gives 304, and only then is a body made. The validator is compared only when the server has an
  // ETag; otherwise an empty If-None-Match would match the empty etag and give 304.
  std::unique_ptr<HttpResponse> answer(Behaviour& b, const HttpRequest& request) {
    std::map<std::string, std::string> headers{{"ETag", b.etag}};
    if (b.status != 0) {
      return std::make_unique<FakeResponse>(b.status, headers, "", false);
    }
    if (!b.etag.empty() && request.ifNoneMatch == b.etag) {
      return std::make_unique<FakeResponse>(304, headers, "", false);
    }
    std::uint64_t from = b.ignoresRange ? 0 : request.rangeStart;
    const int status = from > 0 ? 206 : 200;
    if (status == 206) {
      // Only the header is shifted; the body still starts at `from`. With a start of 100 asked and
      // a shift of 10 it says "bytes 110-", so the client can notice the mismatch from the header
      // alone.
      headers["Content-Range"] = "bytes " + std::to_string(from + b.rangeShift) + "-" +
                                 std::to_string(stored_.size() - 1) + "/" + std::to_string(stored_.size());
    }
    std::string body = stored_.substr(from) + b.trailing;
    // Set before the body is cut, so a broken answer announces the full length and then delivers
    // less.
    headers["Content-Length"] = std::to_string(body.size());
    // The break is a position in the file, not in the answer. A break at 1500 cuts an answer from
    // 0 down to 1500 bytes, while one that starts at 1500 or later is not cut.
    const bool broken = b.breakAt > from;
    if (broken) {
      body.resize(b.breakAt - from);
      b.breakAt = 0;  // breaks once
    }
    return std::make_unique<FakeResponse>(status, headers, body, broken);
  }

  std::string stored_;
};

// Makes the same bytes at each run: i = 1 gives 7919 >> 3 = 989, whose low byte is 221. The
// pattern repeats every 2048 bytes, so a piece misplaced by another distance does not compare
// equal.
std::string plainFile(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7919) >> 3);
  }
  return bytes;
}

// The name goes into the cipher, so the fixture uses one `name` both here and at the end of its
// URLs. The writer is a temporary, gone before the collected bytes are returned.
std::string enciphered(const std::string& plain, const std::string& name) {
  Collect out;
  EXPECT_FALSE(CryptWriter(out, name)->write(plain.data(), plain.size()));
  return out.bytes;
}

std::string sha1Of(const std::string& bytes) {
  const Sha1Digest digest = Sha1Of(bytes);
  return HexLower(digest.data(), digest.size());
}

std::string sha256Of(const std::string& bytes) {
  const Sha256Digest digest = Sha256Of(bytes);
  return HexLower(digest.data(), digest.size());
}

// The members are initialised in the order they are declared: `servers` needs `plain` and `name`,
// and `dest` needs `dir`. The servers hold the enciphered bytes, while the tests expect `plain` on
// disk.
class Resume : public testing::Test {
 protected:
  // Not a multiple of the progress chunk, and the break not either.
  const std::string plain = plainFile(3 * kChunk + 1000);
  const std::string name = "f0";
  FakeServers servers{enciphered(plain, name)};
  fileman_test::ScratchDir dir;
  std::string dest = dir.path("file");
};

// The second try must ask from the exact byte where the first broke off, and both digests must
// come out as if the file had arrived in one piece.
TEST_F(Resume, BrokenTransferGoesOnWithARangeAndTheDigestCoversTheWholeFile) {
  const std::uint64_t at = kChunk + 500;
  servers.byPrefix["http://a"] = breaking(at);
  ResumableFile file(dest, true, u::Console(), servers.getter());
  testing::internal::CaptureStdout();
  const ResumableFile::Try first = file.attempt("http://a/" + name);
  const std::string firstDots = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(first.error);
  EXPECT_TRUE(first.grew);
  EXPECT_EQ(file.size(), at);
  testing::internal::CaptureStdout();
  const ResumableFile::Try second = file.attempt("http://a/" + name);
  const std::string secondDots = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(second.error) << second.error.text();
  EXPECT_EQ(fileman_test::ReadBytes(dest), plain);  // the keystream went on where it stopped
  EXPECT_EQ(file.hexDigest(), sha1Of(plain));
  EXPECT_EQ(file.hexSha256(), sha256Of(plain));  // both digests carried over the break
  EXPECT_EQ(servers.requests, (std::vector<Request>{{"http://a/f0", 0, ""}, {"http://a/f0", at, ""}}));
  // The file's chunks: one full and the broken piece, then the rest of the
  // second chunk, one full and the short last: one dot more than in one go.
  EXPECT_EQ(firstDots, "..");
  EXPECT_EQ(secondDots, "...");
}

TEST_F(Resume, KeptBytesAreContinuedOnlyByTheirSourceWhileItServesTheSameFile) {
  struct Case {
    const char* what;
    std::string url;  // of the second try
    Behaviour second;
    std::uint64_t rangeAsked;  // by the second try
    bool fails;                // the second try fails
    // Compared with `grew`, which therefore does not simply mean that bytes came: it is false
    // after a delivery, and true after a 416 that left nothing on disk.
    bool again;                // and asks for one more (whole) try of the same source
    std::uint64_t keptAfter;   // bytes on disk after it
  };
  const std::uint64_t at = 2 * kChunk;
  Behaviour changed;
  changed.etag = "\"v2\"";
  // A continuation needs the same source, a 206 that starts at the byte asked for and an unchanged
  // ETag. A wrong start keeps the bytes but asks for no further try; a 416 or a new ETag drops
  // them and asks for a whole transfer.
  const std::vector<Case> cases = {
      {"another source starts from nothing", "http://b/", Behaviour{}, 0, false, false, plain.size()},
      {"the same source continues", "http://a/", breaking(0, "\"v1\""), at, false, false, plain.size()},
      {"the same source ignoring ranges: read from the start", "http://a/", ignoringRanges(), at, false, false,
       plain.size()},
      {"206 starting elsewhere: a failure, the kept bytes stay", "http://a/", shiftingRanges(10), at, true, false, at},
      {"416: the kept bytes go, a whole transfer next", "http://a/", answering(416), at, true, true, 0},
      {"206 of a changed file: the kept bytes go", "http://a/", changed, at, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each case, since the break is used up by the first try. `dest` may still hold
    // the file of the case before, but a new ResumableFile that was not told to keep across runs
    // starts from nothing.
    servers.byPrefix = {{"http://a", breaking(at, "\"v1\"")}};
    servers.requests.clear();
    ResumableFile file(dest, true, u::Console(), servers.getter());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(file.attempt("http://a/" + name).grew);
    servers.byPrefix = {{"http://a", c.second}};
    const ResumableFile::Try second = file.attempt(c.url + name);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(static_cast<bool>(second.error), c.fails);
    EXPECT_EQ(second.grew, c.again);
    EXPECT_EQ(file.size(), c.keptAfter);
    EXPECT_EQ(servers.requests.back().rangeStart, c.rangeAsked);
    if (!c.fails) {
      EXPECT_EQ(fileman_test::ReadBytes(dest), plain);
      EXPECT_EQ(file.hexDigest(), sha1Of(plain));
      // A server that ignores the range delivers the file too, but its 200 starts from byte 0, so
      // this does not count as continued.
      EXPECT_EQ(second.continued, c.rangeAsked > 0 && !c.second.ignoresRange);
    } else {
      EXPECT_EQ(second.error.text(),
                "Загрузка файла (http://a/f0): ошибка http " + std::string(c.second.status ? "416" : "206"));
      file.discard();
      EXPECT_FALSE(std::filesystem::exists(dest));
    }
  }
}

// The length is checked against the announced one before the body is read. In the second case the
// server announces plain.size() + 5000 and one byte less is expected, so the try fails without a
// single dot.
TEST_F(Resume, AKnownLengthBoundsEveryAnswer) {
  struct Case {
    const char* what;
    Behaviour server;
    std::uint64_t expected;
    std::string error;  // empty: delivered
    // Four for the whole file: three full chunks and the last 1000 bytes.
    std::size_t dots;
  };
  Behaviour longer;
  longer.trailing = std::string(5000, 'x');
  const std::string url = "http://a/" + name;
  const std::vector<Case> cases = {
      {"the right length", Behaviour{}, plain.size(), "", 4},
      {"another announced length: nothing is read", longer, plain.size() + 5000 - 1,
       "Get \"" + url + "\": the answer's length " + std::to_string(plain.size() + 5000) + " is not the archive's " +
           std::to_string(plain.size() + 5000 - 1),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    servers.byPrefix = {{"http://a", c.server}};
    ResumableFile file(dest, true, u::Console(), servers.getter());
    file.setExpectedLength(c.expected);
    testing::internal::CaptureStdout();
    const ResumableFile::Try done = file.attempt(url);
    EXPECT_EQ(testing::internal::GetCapturedStdout().size(), c.dots);
    EXPECT_EQ(done.error.text(), c.error);
    // Holds for both cases: a delivered file needs no further try, and a wrong length would not
    // get better by asking the same source again.
    EXPECT_FALSE(done.grew);
  }
}

// A response that announces one length and sends more: the bytes past the
// known length are never written.
TEST_F(Resume, ABodyWithoutEndStopsAtTheKnownLength) {
  ResumableFile file(dest, false, u::Console(),
                     [&](const std::string&, const HttpRequest&, std::unique_ptr<HttpResponse>& r) {
                       // No headers are given, so there is no announced length to refuse and the
                       // limit has to act while the body is read. Three chunks are offered where
                       // one is expected.
                       r = std::make_unique<FakeResponse>(200, std::map<std::string, std::string>{},
                                                          std::string(3 * kChunk, 'z'), false);
                       return u::Error();
                     });
  file.setExpectedLength(kChunk);
  testing::internal::CaptureStdout();
  const ResumableFile::Try done = file.attempt("http://a/x");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(done.error.text(), "Get \"http://a/x\": more bytes than the archive's " + std::to_string(kChunk));
  EXPECT_FALSE(done.grew);
  EXPECT_EQ(file.size(), 0u);  // what came is not the file
  // The file on disk may still hold what was written before the excess was noticed, up to the
  // known length, although size() already says 0.
  EXPECT_LE(std::filesystem::file_size(dest), kChunk);
}

// If-None-Match goes out only when nothing is kept. The second try passes the same condition but
// continues from kChunk, and the condition is left out: a 304 could not supply the rest of the
// file.
TEST_F(Resume, ValidatorsAreSentForAWholeCopyOnly) {
  servers.byPrefix["http://a"] = breaking(kChunk, "\"v1\"");
  ResumableFile file(dest, true, u::Console(), servers.getter());
  HttpRequest conditional;
  conditional.ifNoneMatch = "\"v0\"";  // another version: the whole file comes
  testing::internal::CaptureStdout();
  EXPECT_TRUE(file.attempt("http://a/" + name, conditional).grew);
  EXPECT_FALSE(file.attempt("http://a/" + name, conditional).error);
  EXPECT_EQ(file.etag(), "\"v1\"");
  conditional.ifNoneMatch = "\"v1\"";
  // The file is complete by now, so this try starts from 0 again and sends the validator. The 304
  // counts as success without a transfer.
  const ResumableFile::Try again = file.attempt("http://a/" + name, conditional);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(again.notModified);
  EXPECT_FALSE(again.error);
  EXPECT_EQ(
      servers.requests,
      (std::vector<Request>{{"http://a/f0", 0, "\"v0\""}, {"http://a/f0", kChunk, ""}, {"http://a/f0", 0, "\"v1\""}}));
}

TEST(SourceList, ABrokenSourceIsAskedOnceMoreBeforeTheNext) {
  struct Case {
    const char* what;
    // Each entry is the outcome of one call: the error, whether the try may be repeated, and a
    // third flag for a whole that proved wrong. That flag earns one more transfer even after the
    // usual repeat is spent, but a second flagged outcome moves on to the next source.
    std::vector<SourceTry> tries;  // in order, whatever the source
    std::vector<std::string> asked;
    std::string out;
  };
  const u::Error broke("broke");
  const std::vector<Case> cases = {
      {"broke after bytes, then delivered", {{broke, true}, {}}, {"a/x", "a/x"}, ""},
      {"broke twice: the next source",
       {{broke, true}, {broke, true}, {}},
       {"a/x", "a/x", "b/x"},
       "Скачать из 1-го источника не удалось, следующий...\n"},
      {"failed without bytes: the next source at once",
       {{broke, false}, {}},
       {"a/x", "b/x"},
       "Скачать из 1-го источника не удалось, следующий...\n"},
      {"broke, continued into a wrong digest: one whole transfer more",
       {{broke, true}, {broke, true, true}, {}},
       {"a/x", "a/x", "a/x"},
       ""},
      {"a second wrong whole: the next source",
       {{broke, true, true}, {broke, true, true}, {}},
       {"a/x", "a/x", "b/x"},
       "Скачать из 1-го источника не удалось, следующий...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u::StringList sources{"a", "b"};
    std::vector<std::string> asked;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const u::Error e = DownloadFromUrlListWith(
        sources, "x",
        [&](const std::string& url) {
          asked.push_back(url);
          // Outcomes are handed out by call number, so a call more than the case lists would read
          // past the end of `tries`.
          return c.tries[asked.size() - 1];
        },
        u::Console());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    // The first failure is reported on stderr even when the repeat succeeds, while stdout has a
    // line only when the next source is taken.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("broke\n"), 0u);
    EXPECT_FALSE(e);
    EXPECT_EQ(asked, c.asked);
  }
}

// The found source changes places with the first one; the others do not move up. From a, b, c this
// gives c, b, a, where a shift would give c, a, b. A source already in front or not in the list
// changes nothing.
TEST(SourceList, WorkingSourceMovesToTheFrontOfAnotherList) {
  u::StringList sources{"a", "b", "c"};
  MoveSourceToFront(sources, "c");
  EXPECT_EQ(sources, (u::StringList{"c", "b", "a"}));
  MoveSourceToFront(sources, "c");
  MoveSourceToFront(sources, "gone");
  EXPECT_EQ(sources, (u::StringList{"c", "b", "a"}));
}

// Both ends are inclusive: "0-0" is one byte, and "0-10/10" is refused because the last byte of
// ten is number 9. An unknown total, written "*", is accepted, but signs, a missing total, a
// reversed range and numbers too large are not.
TEST(ContentRange, Forms) {
  ContentRange range;
  ASSERT_TRUE(ParseContentRange("bytes 100-999/1000", range));
  EXPECT_EQ(range.first, 100u);
  EXPECT_EQ(range.last, 999u);
  EXPECT_EQ(range.total, 1000u);
  ASSERT_TRUE(ParseContentRange(" bytes 0-0/* ", range));
  EXPECT_FALSE(range.total);
  for (const char* bad : {"", "bytes", "bytes 5-4/10", "bytes 0-10/10", "bytes -1-2/3", "items 0-1/2", "bytes 0-1/",
                          "bytes 1/2-3", "bytes 0-99999999999999999999999/*", "bytes +1-2/3"}) {
    EXPECT_FALSE(ParseContentRange(bad, range)) << bad;
  }
}

// Whatever is needed to go on lies beside the file, at KeptStatePath(dest), and keepAcrossRuns()
// takes it up before the first attempt. The server breaks once and keeps its ETag, so the second
// run is answered from kChunk + 700.
TEST_F(Resume, AnotherRunTakesUpWhatAKilledOneLeft) {
  const std::uint64_t at = kChunk + 700;
  servers.byPrefix["http://a"] = breaking(at, "\"v1\"");
  testing::internal::CaptureStdout();
  {
    ResumableFile first(dest, true, u::Console(), servers.getter());
    first.keepAcrossRuns();
    EXPECT_TRUE(first.attempt("http://a/" + name).grew);
  }  // the run ends without cleaning up, as a killed one does
  EXPECT_TRUE(std::filesystem::exists(KeptStatePath(dest)));
  ResumableFile other(dest + "x", true, u::Console(), servers.getter());
  other.keepAcrossRuns();
  EXPECT_EQ(other.size(), 0u);  // another archive's file: nothing to take up
  ResumableFile next(dest, true, u::Console(), servers.getter());
  next.keepAcrossRuns();
  EXPECT_EQ(next.size(), at);
  const ResumableFile::Try done = next.attempt("http://a/" + name);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(done.error) << done.error.text();
  EXPECT_TRUE(done.continued);
  EXPECT_EQ(servers.requests.back(), (Request{"http://a/f0", at, ""}));
  EXPECT_EQ(next.hexDigest(), sha1Of(plain));  // the kept bytes were digested again
  // Once the file is complete there is nothing left to continue, so the state must be gone; the
  // file itself stays.
  EXPECT_FALSE(std::filesystem::exists(KeptStatePath(dest)));
}

// In the first pass the ETag is unchanged but the URL is not, so the kept piece is left aside and
// the only request of the new run starts at 0. In the second pass the URL fits, so a range is
// asked for first and the new ETag shows up only in the answer.
TEST_F(Resume, AKeptPieceOfAnotherSourceOrAChangedFileStartsAnew) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed file" : "another source");
    servers.byPrefix = {{"http://a", breaking(kChunk, "\"v1\"")}};
    testing::internal::CaptureStdout();
    {
      ResumableFile first(dest, true, u::Console(), servers.getter());
      first.keepAcrossRuns();
      EXPECT_TRUE(first.attempt("http://a/" + name).grew);
    }
    Behaviour now;
    now.etag = changed ? "\"v2\"" : "\"v1\"";
    // This prefix fits both sources, so they answer alike and only the URL and the ETag decide.
    servers.byPrefix = {{"http://", now}};
    ResumableFile next(dest, true, u::Console(), servers.getter());
    next.keepAcrossRuns();
    const std::string url = changed ? "http://a/" + name : "http://b/" + name;
    ResumableFile::Try done = next.attempt(url);
    if (changed) {  // the 206 says another file: one whole transfer
      EXPECT_TRUE(done.error && done.grew);
      done = next.attempt(url);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(done.error) << done.error.text();
    EXPECT_EQ(servers.requests.back().rangeStart, 0u);
    EXPECT_EQ(fileman_test::ReadBytes(dest), plain);
  }
}

// Each piece tests one reason: `a` is listed and fresh, `b` is fresh but not listed, and `c` is
// listed but old. Being listed or being fresh is not enough alone.
TEST(KeptTransfers, PiecesNobodyWillContinueAreRemoved) {
  fileman_test::ScratchDir dir;
  const std::string a(40, 'a'), b(40, 'b'), c(40, 'c');
  for (const std::string& name : {a, b, c}) {
    fileman_test::WriteBytes(dir.path(name), "piece");
    SaveKeptTransfer(dir.path(name), {"http://s/" + name, "", "", 100}, u::Console());
  }
  // Eight days, so clearly more than a week. The file clock is used because last_write_time takes
  // its time points, whose epoch may differ from that of the system clock used for `now`.
  const auto weekAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 8);
  // Only the time of the piece is set back; its state file keeps the time at which it was just
  // written.
  std::filesystem::last_write_time(dir.path(c), weekAgo);
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  PruneKeptTransfers(dir.path(""), {a, c}, now);
  EXPECT_TRUE(std::filesystem::exists(dir.path(a)));
  EXPECT_TRUE(LoadKeptTransfer(dir.path(a)).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir.path(b)));  // no longer in the catalogue
  EXPECT_FALSE(std::filesystem::exists(KeptStatePath(dir.path(b))));
  EXPECT_FALSE(std::filesystem::exists(dir.path(c)));  // untouched for a week
}

TEST(HttpDate, OnlyTheCurrentFormIsRead) {
  EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  EXPECT_EQ(ParseHttpDate(" Thu, 01 Jan 1970 00:00:00 GMT "), 0);
  // A leap day, in the last second before March: 21243 days after the epoch make 1835395200
  // seconds, and 86399 more give the value here.
  EXPECT_EQ(ParseHttpDate("Tue, 29 Feb 2028 23:59:59 GMT"), 1835481599);
  for (const char* bad :
       {"", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37 UTC",
        "Sun, 06 Nox 1994 08:49:37 GMT", "Sun, 6 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:49:37 GMT",
        "Sun, 0x Nov 1994 08:49:37 GMT"}) {
    EXPECT_FALSE(ParseHttpDate(bad)) << bad;
  }
}

// HTTP dates count whole seconds, so a file changed twice within one second keeps the same
// Last-Modified. The date therefore has to be at least a second older than the answer's: 06:40:00
// against 06:40:01 is enough, an equal or later one is not, and without either date nothing can be
// shown.
TEST(HttpDate, ALastModifiedAsYoungAsTheAnswerIsNoValidator) {
  const char* date = "Tue, 15 Dec 2026 06:40:01 GMT";
  EXPECT_TRUE(LastModifiedIsStrong("Tue, 15 Dec 2026 06:40:00 GMT", date));
  EXPECT_TRUE(LastModifiedIsStrong("Mon, 14 Dec 2026 06:40:01 GMT", date));
  EXPECT_FALSE(LastModifiedIsStrong("Tue, 15 Dec 2026 06:40:01 GMT", date));
  EXPECT_FALSE(LastModifiedIsStrong("Tue, 15 Dec 2026 06:40:05 GMT", date));
  EXPECT_FALSE(LastModifiedIsStrong("Tue, 15 Dec 2026 06:40:00 GMT", ""));
  EXPECT_FALSE(LastModifiedIsStrong("", date));
}

}  // namespace
}  // namespace fileman
