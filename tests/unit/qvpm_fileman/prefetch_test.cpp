#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "qvpm/fileman/prefetch.h"
#include "test_support.h"

namespace fileman {
namespace {

// Yields the pieces one per read (each at most `capacity`), then the error if
// one is given, else the end. Counts the reads made of it.
class ScriptedReader : public Reader {
 public:
  ScriptedReader(std::vector<std::string> pieces, std::string error, std::atomic<int>* reads = nullptr)
      : pieces_(std::move(pieces)), error_(std::move(error)), reads_(reads) {}
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    if (reads_ != nullptr) {
      ++*reads_;
    }
    got = 0;
    while (next_ < pieces_.size() && pieces_[next_].size() == at_) {
      ++next_;
      at_ = 0;
    }
    if (next_ == pieces_.size()) {
      return error_.empty() ? u::Error() : u::Error(error_);
    }
    got = std::min(capacity, pieces_[next_].size() - at_);
    std::copy_n(pieces_[next_].data() + at_, got, buffer);
    at_ += got;
    return {};
  }

 private:
  std::vector<std::string> pieces_;
  std::string error_;
  std::atomic<int>* reads_;
  std::size_t next_ = 0, at_ = 0;
};

// Never ends: every read yields `capacity` bytes of 'x'.
class EndlessReader : public Reader {
 public:
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    std::fill_n(buffer, capacity, 'x');
    got = capacity;
    return {};
  }
};

std::string numbered(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::to_string(i) + ",";
  }
  return text;
}

TEST(Prefetch, YieldsTheSourceInOrderWhateverTheSizes) {
  const std::string text = numbered(20000);
  struct Row {
    std::size_t piece, chunk, depth, step;
  } rows[] = {{1000, 4096, 2, 777}, {7, 61, 1, 5}, {text.size(), 65536, 4, 262144}, {4096, 4096, 3, 4096}};
  for (const Row& row : rows) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += row.piece) {
      pieces.push_back(text.substr(at, row.piece));
    }
    auto reader = Prefetch(std::make_unique<ScriptedReader>(pieces, ""), row.chunk, row.depth);
    const fileman_test::Drained out = fileman_test::Drain(*reader, row.step);
    EXPECT_FALSE(out.error) << row.piece;
    EXPECT_EQ(out.bytes, text) << row.piece;
    std::size_t got = 1;
    char byte;
    EXPECT_FALSE(reader->read(&byte, 1, got));  // the end stays the end
    EXPECT_EQ(got, 0u);
  }
}

TEST(Prefetch, AnErrorArrivesAfterTheBytesBeforeIt) {
  auto reader =
      Prefetch(std::make_unique<ScriptedReader>(std::vector<std::string>{"abc", "def", "gh"}, "broken"), 4, 1);
  const fileman_test::Drained out = fileman_test::Drain(*reader, 2);
  EXPECT_EQ(out.bytes, "abcdefgh");
  EXPECT_EQ(out.error.text(), "broken");
  std::size_t got = 1;
  char byte;
  EXPECT_EQ(reader->read(&byte, 1, got).text(), "broken");
  EXPECT_EQ(got, 0u);
  const fileman_test::Drained empty =
      fileman_test::Drain(*Prefetch(std::make_unique<ScriptedReader>(std::vector<std::string>{}, "refused")), 8);
  EXPECT_EQ(empty.bytes, "");
  EXPECT_EQ(empty.error.text(), "refused");
}

TEST(Prefetch, StoppingEarlyEndsTheThread) {
  // A consumer that gives up after one read, or without reading at all, must
  // not wait for an endless source: destroying the reader returns.
  for (int reads = 0; reads < 2; ++reads) {
    auto reader = Prefetch(std::make_unique<EndlessReader>(), 1024, 2);
    std::vector<char> buffer(100);
    std::size_t got = 0;
    for (int i = 0; i < reads; ++i) {
      EXPECT_FALSE(reader->read(buffer.data(), buffer.size(), got));
      EXPECT_EQ(got, 100u);
    }
    reader.reset();
  }
}

TEST(Prefetch, ReadsAheadOnlyAsFarAsTheQueueAllows) {
  std::atomic<int> reads{0};
  std::vector<std::string> pieces(1000, std::string(10, 'p'));
  auto reader = Prefetch(std::make_unique<ScriptedReader>(pieces, "", &reads), 10, 2);
  std::vector<char> buffer(10);
  std::size_t got = 0;
  ASSERT_FALSE(reader->read(buffer.data(), buffer.size(), got));
  reader.reset();  // joined: the count no longer moves
  // One chunk read by us, two waiting, one being filled when stopped.
  EXPECT_LE(reads.load(), 5);
}

}  // namespace
}  // namespace fileman

namespace fileman {
namespace {

// A source whose read blocks until it is interrupted from another thread, as
// a synchronous HTTP read of a silent server does.
class BlockedSource : public Reader {
 public:
  u::Error read(char*, std::size_t, std::size_t& got) override {
    got = 0;
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [this] { return interrupted; });
    return u::Error("connection closed");
  }
  void interrupt() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      interrupted = true;
    }
    released.notify_all();
  }
  std::mutex mutex;
  std::condition_variable released;
  bool interrupted = false;
};

TEST(Prefetch, ACancelInterruptsASourceThatBlocks) {
  auto source = std::make_unique<BlockedSource>();
  BlockedSource* blocked = source.get();
  std::atomic<bool> cancel{true};
  const auto reader = Prefetch(std::move(source), PrefetchCancel{&cancel, [blocked] { blocked->interrupt(); }});
  char buffer[16];
  std::size_t got = 1;
  EXPECT_EQ(reader->read(buffer, sizeof buffer, got).text(), "cancelled");
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(blocked->interrupted);
  EXPECT_EQ(reader->read(buffer, sizeof buffer, got).text(), "cancelled");  // and stays so
}

}  // namespace
}  // namespace fileman
