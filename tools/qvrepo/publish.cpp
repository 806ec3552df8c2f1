/*
 * Turns a folder into one enciphered file named after its own digest. The folder's paths are
 * listed and sorted, streamed through a zip writer into a temporary plain archive, and that
 * archive is hashed before it is copied through the cipher. The order is fixed, because the digest
 * of the plain zip is both the name of the result and part of its key. An error stops the chain
 * and goes back to the caller, but the temporary archive is removed on either outcome.
 */
#include "tools/qvrepo/publish.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "qvpm/fileman/crypt.h"
#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/hash.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/u/files.h"
#include "tools/qvrepo/signing.h"
#include "tools/qvrepo/zip_writer.h"

namespace qvrepo {
namespace fs = std::filesystem;
namespace {

std::int64_t modifiedSeconds(const fs::path& path) {
  std::error_code ec;
  const auto time = fs::last_write_time(path, ec);
  if (ec) {
    // An unreadable time counts as 0, which the zip's DOS date field shows as 1980-01-01, so it
    // does not stop the packing.
    return 0;
  }
  const auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

u::Error addFile(ZipWriter& zip, const fs::path& path, const std::string& name) {
  std::FILE* raw = nullptr;
  if (u::Error e = fileman::OpenFile(fileman::PathToUtf8(path), "rb", raw)) {
    return e;
  }
  fileman::FileReader reader(raw);
  ZipItem item;
  item.name = name;
  item.modified = modifiedSeconds(path);
  // The mask keeps the read, write and execute bits and drops set-uid, set-gid and sticky; the zip
  // writer adds the file type itself.
  item.mode = static_cast<std::uint32_t>(fs::status(path).permissions()) & 0777;
  return zip.addStream(item, reader);
}

}  // namespace

u::Error EncipherFile(const std::string& source, const std::string& destination, std::string_view baseKey,
                      const std::string& name) {
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  if (u::Error e = fileman::OpenFile(source, "rb", in)) {
    return e;
  }
  fileman::FileReader reader(in);
  // Opening with "wb" empties an existing destination, so the source is opened first: a missing
  // source leaves the old file as it was.
  if (u::Error e = fileman::OpenFile(destination, "wb", out)) {
    return e;
  }
  fileman::FileWriter file(out);
  auto cipher = fileman::CryptWriterWithKey(file, baseKey, name);
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    std::size_t got = 0;
    if (u::Error e = reader.read(buffer.data(), buffer.size(), got)) {
      return e;
    }
    if (got == 0) {
      // The result of closing is returned, so a failure that shows only then still reaches the
      // caller.
      return file.close();
    }
    if (u::Error e = cipher->write(buffer.data(), got)) {
      return e;
    }
  }
}

u::Error ZipFolder(const std::string& folder, const std::string& archive) {
  const fs::path root = fileman::PathFromUtf8(folder);
  std::error_code ec;
  std::vector<fs::path> paths;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    paths.push_back(it->path());
  }
  // The loop ends both at the last entry and at an error, and only `ec` tells the two apart.
  if (ec) {
    return u::Error("read " + folder + ": " + ec.message());
  }
  // Directory iteration has no specified order. Sorting gives the same entry order on each run and
  // puts a folder before its contents.
  std::sort(paths.begin(), paths.end());
  std::unique_ptr<FileSink> sink;
  if (u::Error e = FileSink::create(archive, sink)) {
    return e;
  }
  ZipWriter zip(*sink);
  for (const fs::path& path : paths) {
    const std::string name = fileman::PathToUtf8(path.lexically_relative(root).generic_u8string());
    u::Error e = fs::is_directory(path) ? zip.addDirectory(ZipItem{name, 0755, modifiedSeconds(path)})
                                        : addFile(zip, path, name);
    if (e) {
      return e;
    }
  }
  if (u::Error e = zip.finish()) {
    return e;
  }
  return sink->close();
}

u::Error PackFolder(const std::string& folder, const std::string& outDir, std::string_view baseKey, std::string& sha1) {
  const std::string plain = fileman::PathToUtf8(fileman::PathFromUtf8(outDir) / ".pack.zip");
  u::Error e = ZipFolder(folder, plain);
  if (!e) {
    sha1 = fileman::Hashfile(plain);
    // `sha1` serves twice here, as file name and as key name, so a reader can derive the key from
    // the name alone.
    e = EncipherFile(plain, fileman::PathToUtf8(fileman::PathFromUtf8(outDir) / sha1), baseKey, sha1);
  }
  fileman::RemoveQuietly(plain);
  return e;
}

}  // namespace qvrepo
