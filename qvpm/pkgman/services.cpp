#include "qvpm/pkgman/services.h"

#include "qvpm/fileman/download.h"
#include "qvpm/fileman/pkgunpack.h"
#include "qvpm/fileman/tempfile.h"

namespace pkgman {
namespace {

class FileArchives final : public ArchiveStore {
 public:
  u::Error fetch(const std::string& sha1, u::StringList& sources, std::string& file) override {
    file = fileman::MakeTempFilePath(sha1);
    // The digest comes with the download: the archive is not read again for it.
    std::string digest;
    if (u::Error e = fileman::DownloadFileFromUrlListHashed(file, sources, sha1, digest)) {
      fileman::RemoveQuietly(file);
      return e;
    }
    u::WriteErr("\nhash: " + digest + "\n");
    if (digest != sha1) {
      fileman::RemoveQuietly(file);
      return u::Error("не сопадает хэш!");
    }
    u::WriteOut("\ndownload - ok\n");
    return {};
  }

  fileman::UnzipResult unpack(const std::string& file, const std::string& destination, bool overwrite) override {
    fileman::UnzipResult result = fileman::Unzip(file, destination, overwrite);
    if (result.error) {
      u::Debug("unzip:", result.error);
      result.error = u::Error("не удалось распаковать файл");
      return result;
    }
    fileman::AppendParentFolders(result.names);
    return result;
  }

  void discard(const std::string& file) override { fileman::RemoveQuietly(file); }
};

}  // namespace

ArchiveStore& SystemArchives() {
  static FileArchives archives;
  return archives;
}

Services SystemServices(State& state, DeferredService& deferred) {
  return Services{state, deferred, vxutils::SystemRunner(), SystemCommands(), SystemArchives(),
                  sysinfo::SystemProcessApi()};
}

}  // namespace pkgman
