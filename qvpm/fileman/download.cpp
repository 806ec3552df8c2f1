#include "qvpm/fileman/download.h"

#include <vector>

#include "qvpm/fileman/helpers.h"
#include "qvpm/fileman/resume.h"

namespace fileman {
namespace {

// Fills up to `want` bytes of the buffer from the reader, stopping early at the
// end of input or an error.
u::Error fillChunk(Reader& reader, std::vector<char>& buffer, std::size_t want, std::size_t& filled, bool& ended) {
  filled = 0;
  while (filled < want) {
    std::size_t got = 0;
    u::Error e = reader.read(buffer.data() + filled, want - filled, got);
    // Bytes that arrive together with an error count too, so CopyProgress still writes them.
    filled += got;
    if (e) {
      return e;
    }
    if (got == 0) {
      ended = true;
      return {};
    }
  }
  return {};
}

}  // namespace

CopyResult CopyProgress(Writer& writer, Reader& reader, u::Output& out, std::uint64_t offset,
                        const std::function<void(std::uint64_t)>& afterDot) {
  CopyResult result;
  std::vector<char> buffer(kProgressChunk);
  std::size_t want = kProgressChunk - static_cast<std::size_t>(offset % kProgressChunk);
  bool ended = false;
  while (!ended) {
    std::size_t filled = 0;
    u::Error readError = fillChunk(reader, buffer, want, filled, ended);
    u::Error writeError = filled > 0 ? writer.write(buffer.data(), filled) : u::Error();
    out.write(false, ".");
    want = kProgressChunk;
    if (!writeError) {
      result.count += filled;
    }
    if (afterDot) {
      afterDot(offset + result.count);
    }
    if (writeError || readError) {
      result.error = writeError ? writeError : readError;
      result.writeFailed = static_cast<bool>(writeError);
      return result;
    }
  }
  return result;
}

u::Error DownloadFile(const std::string& destination, const std::string& url, bool decipher) {
  ResumableFile file(destination, decipher, u::Console());
  const ResumableFile::Try done = file.attempt(url);
  if (done.error) {
    file.discard();
  }
  return done.error;
}

void MoveSourceToFront(u::StringList& sources, const std::string& working) {
  const int at = u::IndexOf(sources, working);
  if (at > 0) {
    std::swap(sources[0], sources[static_cast<std::size_t>(at)]);
  }
}

u::Error DownloadFromUrlListWith(u::StringList& sources, const std::string& name, const UrlFetcher& fetch,
                                 u::Output& out, const std::atomic<bool>* cancel) {
  if (sources.empty()) {
    if (cancel != nullptr) {
      return u::Error("Список источников пуст");
    }
    u::Fatal("Список источников пуст");
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    bool retried = false;
    bool wholeAsked = false;
    for (;;) {
      if (cancel != nullptr && cancel->load()) {
        return u::Error("cancelled");
      }
      const SourceTry result = fetch(sources[i] + "/" + name);
      if (!result.error) {
        if (i != 0) {
          std::swap(sources[0], sources[i]);
        }
        return {};
      }
      out.write(true, result.error.text() + "\n");
      bool& used = result.whole ? wholeAsked : retried;
      if (!result.again || used) {
        break;
      }
      used = true;
    }
    out.write(false, "Скачать из " + std::to_string(i + 1) + "-го источника не удалось, следующий...\n");
  }
  return u::Error("не удалось скачать файл");
}

u::Error DownloadFileFromUrlList(const std::string& destination, u::StringList& sources, const std::string& name) {
  ResumableFile file(destination, true, u::Console());
  u::Error e = DownloadFromUrlListWith(
      sources, name,
      [&](const std::string& url) {
        const ResumableFile::Try done = file.attempt(url);
        return SourceTry{done.error, done.grew, done.grew && file.size() == 0};
      },
      u::Console());
  if (e) {
    file.discard();
  }
  return e;
}

u::Error DownloadVerifiedFromUrlList(const std::string& destination, u::StringList& sources, const std::string& sha1,
                                     std::string& digest, std::string& sha256,
                                     const std::function<void(const std::string&)>& onMismatch, u::Output& out,
                                     const std::atomic<bool>* cancel, std::optional<std::uint64_t> length,
                                     bool keepAcrossRuns) {
  ResumableFile file(destination, true, out);
  file.setCancel(cancel);
  file.setExpectedLength(length);
  if (keepAcrossRuns) {
    file.keepAcrossRuns();
  }
  bool lastMismatched = false;
  u::Error e = DownloadFromUrlListWith(
      sources, sha1,
      [&](const std::string& url) {
        lastMismatched = false;
        const ResumableFile::Try done = file.attempt(url);
        if (done.error) {
          return SourceTry{done.error, done.grew, done.grew && file.size() == 0};
        }
        digest = file.hexDigest();
        sha256 = file.hexSha256();
        if (digest == sha1) {
          return SourceTry{};
        }
        lastMismatched = true;
        onMismatch(digest);
        file.discard();
        return SourceTry{u::Error("не сопадает хэш!"), done.continued, done.continued};
      },
      out, cancel);
  if (e) {
    file.discard();
  }
  if (e && lastMismatched) {
    return u::Error("не сопадает хэш!");
  }
  return e;
}

}  // namespace fileman
