#include "qvpm/fileman/download.h"

#include <memory>
#include <vector>

#include "qvpm/fileman/crypt.h"
#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/hash.h"
#include "qvpm/fileman/helpers.h"
#include "qvpm/fileman/http.h"
#include "qvpm/fileman/prefetch.h"
#include "qvpm/fileman/tempfile.h"

namespace fileman {
namespace {

// Fills the buffer from the reader until it is full, the input ends or fails.
u::Error fillChunk(Reader& reader, std::vector<char>& buffer, std::size_t& filled, bool& ended) {
  filled = 0;
  while (filled < buffer.size()) {
    std::size_t got = 0;
    u::Error e = reader.read(buffer.data() + filled, buffer.size() - filled, got);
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

CopyResult CopyProgress(Writer& writer, Reader& reader) {
  CopyResult result;
  std::vector<char> buffer(kProgressChunk);
  bool ended = false;
  while (!ended) {
    std::size_t filled = 0;
    u::Error readError = fillChunk(reader, buffer, filled, ended);
    u::Error writeError = filled > 0 ? writer.write(buffer.data(), filled) : u::Error();
    u::WriteOut(".");
    if (!writeError) {
      result.count += filled;
    }
    if (writeError || readError) {
      result.error = writeError ? writeError : readError;
      return result;
    }
  }
  return result;
}

namespace {

// The response body as the file receives it: deciphered when asked, both
// received and deciphered ahead on the download's own thread.
std::unique_ptr<Reader> bodyReader(std::unique_ptr<HttpResponse> response, const std::string& url, bool decipher) {
  std::unique_ptr<Reader> body = std::move(response);
  if (decipher) {
    body = CryptReader(std::move(body), UrlBaseName(url));
  }
  return Prefetch(std::move(body));
}

// DownloadFile, and with `digest` the SHA-1 of what was written.
u::Error fetchToFile(const std::string& destination, const std::string& url, bool decipher, std::string* digest) {
  std::unique_ptr<HttpResponse> response;
  if (u::Error e = HttpGet(url, response)) {
    return e;
  }
  if (response->status() != 200) {
    return u::Error("Загрузка файла (" + url + "): ошибка http " + std::to_string(response->status()));
  }
  std::FILE* raw = nullptr;
  if (u::Error e = OpenFile(destination, "wb", raw)) {
    return e;
  }
  FileWriter file(raw);
  DigestingWriter digesting(file);
  std::unique_ptr<Reader> body = bodyReader(std::move(response), url, decipher);
  CopyResult copied = CopyProgress(digest ? static_cast<Writer&>(digesting) : file, *body);
  body.reset();  // joins the download's thread and closes the response
  u::Error closed = file.close();
  if (copied.error || closed) {
    RemoveQuietly(destination);
    return copied.error ? copied.error : closed;
  }
  if (digest) {
    *digest = digesting.hexDigest();
  }
  return {};
}

}  // namespace

u::Error DownloadFile(const std::string& destination, const std::string& url, bool decipher) {
  return fetchToFile(destination, url, decipher, nullptr);
}

u::Error DownloadFromUrlListWith(const std::string& destination, u::StringList& sources, const std::string& name,
                                 const UrlFetcher& fetch) {
  if (sources.empty()) {
    u::Fatal("Список источников пуст");
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    u::Error e = fetch(destination, sources[i] + "/" + name);
    if (!e) {
      if (i != 0) {
        std::swap(sources[0], sources[i]);
      }
      return {};
    }
    u::WriteErr(e.text() + "\n");
    u::WriteOut("Скачать из " + std::to_string(i + 1) + "-го источника не удалось, следующий...\n");
  }
  return u::Error("не удалось скачать файл");
}

u::Error DownloadFileFromUrlList(const std::string& destination, u::StringList& sources, const std::string& name) {
  return DownloadFromUrlListWith(destination, sources, name, [](const std::string& dest, const std::string& url) {
    return fetchToFile(dest, url, true, nullptr);
  });
}

u::Error DownloadVerifiedFromUrlList(const std::string& destination, u::StringList& sources, const std::string& sha1,
                                     std::string& digest, const std::function<void(const std::string&)>& onMismatch) {
  bool lastMismatched = false;
  u::Error e = DownloadFromUrlListWith(destination, sources, sha1, [&](const std::string& dest, const std::string& url) {
    lastMismatched = false;
    std::string written;
    if (u::Error failed = fetchToFile(dest, url, true, &written)) {
      return failed;
    }
    digest = written;
    if (written == sha1) {
      return u::Error();
    }
    lastMismatched = true;
    onMismatch(written);
    RemoveQuietly(dest);
    return u::Error("не сопадает хэш!");
  });
  if (e && lastMismatched) {
    return u::Error("не сопадает хэш!");
  }
  return e;
}

}  // namespace fileman
