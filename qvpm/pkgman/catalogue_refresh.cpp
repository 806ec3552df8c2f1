#include "qvpm/pkgman/catalogue_refresh.h"

#include <cstdint>

#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/uini/fsys.h"

namespace pkgman {
namespace {

constexpr std::size_t kLongestValidator = 256;

std::string sha1Hex(std::string_view bytes) {
  const fileman::Sha1Digest digest = fileman::Sha1Of(bytes);
  return fileman::HexLower(digest.data(), digest.size());
}

// The digest of a file; empty when it cannot be read whole. Read through
// uini::fsys, which takes the Windows-form paths of the host tree on every
// platform (fileman::Hashfile wants a native path).
std::string fileSha1(const std::string& path) {
  fileman::Sha1 sha;
  const uini::fsys::ReadOutcome read =
      uini::fsys::ReadChunks(path, [&](std::string_view piece) { sha.update(piece.data(), piece.size()); });
  if (read.openError || read.readError) {
    return {};
  }
  const fileman::Sha1Digest digest = sha.finish();
  return fileman::HexLower(digest.data(), digest.size());
}

// A validator kept only when it reads back from the repository file as it was
// written: printable ASCII on one line, not the multi-line marker.
std::string keepable(const std::string& value) {
  if (value.size() > kLongestValidator || value.starts_with("\"\"\"")) {
    return {};
  }
  for (const char c : value) {
    if (c < 0x20 || c > 0x7e) {
      return {};
    }
  }
  return value;
}

std::string joined(const u::StringList& list) {
  std::string text;
  for (std::size_t i = 0; i < list.size(); ++i) {
    text += (i ? "\n" : "") + list[i];
  }
  return text;
}

}  // namespace

CatalogueRefresh::CatalogueRefresh(const Repository& local, const u::StringList& sources,
                                   const std::string& mainRepoPath)
    : sources_(sources), mainRepoPath_(mainRepoPath) {
  const auto meta = local.packages.find("_meta");
  if (meta == local.packages.end()) {
    return;
  }
  const Package& m = *meta->second;
  source_ = m.Value("repo_source");
  etag_ = m.Value("repo_etag");
  lastModified_ = m.Value("repo_last_modified");
  const std::string sha1 = m.Value("repo_sha1");
  if (source_.empty() || (etag_.empty() && lastModified_.empty()) || sha1.empty() ||
      m.Value("repo_sources") != joined(sources)) {
    return;
  }
  // The load starts while the digest is taken: both read the file, and a
  // changed file only costs a load that is abandoned.
  keptLoad_ = std::make_unique<RepoLoadAhead>(mainRepoPath);
  usable_ = fileSha1(mainRepoPath) == sha1;
  if (!usable_) {
    keptLoad_.reset();
  }
}

Repository CatalogueRefresh::keptCatalogue() {
  if (!keptLoad_) {
    return RepoLoad(mainRepoPath_);
  }
  Repository kept = keptLoad_->take();
  keptLoad_.reset();
  return kept;
}

fileman::HttpRequest CatalogueRefresh::requestFor(const std::string& source) const {
  fileman::HttpRequest request;
  if (usable_ && source == source_) {
    request.ifNoneMatch = etag_;
    request.ifModifiedSince = lastModified_;
  }
  return request;
}

void CatalogueRefresh::accepted(const std::string& source, const std::string& etag, const std::string& lastModified,
                                std::string_view bytes) {
  source_ = source;
  etag_ = keepable(etag);
  lastModified_ = keepable(lastModified);
  acceptedSha1_ = sha1Hex(bytes);
  changed_ = true;
}

bool CatalogueRefresh::rememberIn(Repository& local) const {
  if (!changed_) {
    return false;
  }
  PackagePtr& meta = local.packages["_meta"];
  if (!meta) {
    meta = NewPackage("_meta", KV{}, nullptr);
  }
  // Without a validator nothing can be asked next time: nothing is kept.
  const bool any = !etag_.empty() || !lastModified_.empty();
  meta->extra.insert_or_assign("repo_source", any ? source_ : "");
  meta->extra.insert_or_assign("repo_sources", any ? joined(sources_) : "");
  meta->extra.insert_or_assign("repo_etag", etag_);
  meta->extra.insert_or_assign("repo_last_modified", lastModified_);
  meta->extra.insert_or_assign("repo_sha1", any ? acceptedSha1_ : "");
  return true;
}

// The catalogue's length is not published anywhere before it arrives, so a
// source sending a body without end is stopped by a bound instead. 128 MiB is
// about sixteen times the signed catalogue of 20,000 packages and 30,000
// sub-packages (whose main.repo is about 8 MiB before compression): room for
// any real catalogue, while an endless body costs a bounded piece of the disk.
constexpr std::uint64_t kMostCatalogueBytes = 128ULL << 20;

CatalogueFetch::CatalogueFetch(const std::string& temporary, CatalogueRefresh* refresh)
    : file_(temporary, true, u::Console()), refresh_(refresh) {
  file_.setLengthBound(kMostCatalogueBytes);
}

u::Error CatalogueFetch::from(const std::string& source, bool& notModified) {
  notModified = false;
  const std::string url = source + "/repo";
  const fileman::HttpRequest request = refresh_ ? refresh_->requestFor(source) : fileman::HttpRequest{};
  fileman::ResumableFile::Try done = file_.attempt(url, request);
  if (done.error && done.grew) {
    u::WriteErr(done.error.text() + "\n");
    done = file_.attempt(url, request);
  }
  if (done.notModified) {
    // Nothing to bring: the one dot of an empty transfer.
    u::WriteOut(".");
    notModified = true;
  } else if (!done.error && refresh_) {
    refresh_->dropKept();  // before the new catalogue is loaded and written over it
  }
  return done.error;
}

void CatalogueFetch::accepted(const std::string& source, std::string_view bytes) {
  if (refresh_) {
    refresh_->accepted(source, file_.etag(), file_.lastModified(), bytes);
  }
}

}  // namespace pkgman
