#include "qvpm/pkgman/update.h"

#include <algorithm>

#include "qvpm/fileman/download.h"
#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/sha256_check.h"
#include "qvpm/fileman/signed_zip.h"
#include "qvpm/fileman/signer_note.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/fileman/url_parts.h"
#include "qvpm/pkgman/catalogue_trust.h"
#include "qvpm/pkgman/console_sink.h"
#include "qvpm/pkgman/fetch_ahead.h"
#include "qvpm/pkgman/fetch_plan.h"
#include "qvpm/pkgman/install.h"
#include "qvpm/u/quit.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

// A catalogue larger than this is refused rather than read into memory.
constexpr std::size_t kMaxCatalogueBytes = 512u << 20;

// Appends to `bytes` without clearing it first, so the caller must pass an empty string. A read
// that gives neither data nor an error is the end of the file. The limit is tested after each
// append, so at most one 64 KiB buffer beyond it is held.
u::Error readAll(fileman::ReadCloser& reader, std::string& bytes) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    std::size_t got = 0;
    u::Error e = reader.read(buffer.data(), buffer.size(), got);
    bytes.append(buffer.data(), got);
    if (bytes.size() > kMaxCatalogueBytes) {
      return u::Error("main.repo: too large");
    }
    if (e || got == 0) {
      return e;
    }
  }
}

// The signed catalogue of one downloaded archive, checked by `gate`.
u::Error readCatalogue(const std::string& archive, std::string& bytes, CatalogueGate& gate) {
  std::unique_ptr<fileman::ReadCloser> reader;
  if (u::Error e = fileman::ReadDownloadedZipSigned(archive, "main.repo", reader)) {
    return e;
  }
  u::Error e = readAll(*reader, bytes);
  u::Error closed = reader->close();
  return e ? e : (closed ? closed : gate.Check(archive, bytes));
}

// The catalogue as the program will load it, from the downloaded bytes: one
// that RepoLoad would end the process on is refused here instead.
u::Error loadCatalogue(const std::string& bytes, const std::string& path, Repository& repo) {
  RepoParse parsed = RepoFromBytes(bytes, path);
  if (!parsed.complete) {
    return u::Error("main.repo: read incomplete");
  }
  if (parsed.nameless) {
    return u::Error("main.repo: Безымянный пакет");
  }
  // Assigned only after both refusals, so a rejected source leaves the caller's catalogue
  // untouched.
  repo = std::move(parsed.repo);
  return {};
}

// The signed catalogue of a downloaded archive, read, checked by `gate` and loaded.
u::Error catalogueOf(const std::string& archive, const std::string& path, std::string& bytes, CatalogueGate& gate,
                     Repository& repo) {
  if (u::Error e = readCatalogue(archive, bytes, gate)) {
    return e;
  }
  return loadCatalogue(bytes, path, repo);
}

// A line beside the reason a catalogue was refused, for its publisher: which
// key signed it, or which line stands before its first section.
void explainRefusal(const u::Error& e, const std::string& archive, std::string_view bytes) {
  if (e.text() == "verify failed") {
    u::WriteErr(fileman::SignatureMismatchNote(archive, "main.repo") + "\n");
  } else if (e.text() == "main.repo: Безымянный пакет") {
    std::string_view first = bytes.substr(0, std::min(bytes.find('\n'), std::size_t{200}));
    if (first.ends_with('\r')) {
      first.remove_suffix(1);
    }
    u::WriteErr("main.repo: line 1 (\"" + std::string(first) +
                "\") is no section header: keys before the first section\n");
  }
}

void carrySources(Services& sv) {
  const u::StringList mainSources = sv.state.main->GetSources();
  const u::StringList localSources = sv.state.local.GetSources();
  if (u::ListEqualStrict(mainSources, localSources)) {
    return;
  }
  u::Debug("new sources");
  const bool rotate = !u::ListEqualUnsorted(mainSources, localSources);
  sv.state.local.AddNewSources(mainSources, rotate);
  (void)sv.state.local.Write();
}

void updateIcons(Services& sv) {
  const PackagePtr icons = GetUpdateablePkg(*sv.state.main, sv.state.local, "_icons");
  if (!icons) {
    return;
  }
  u::WriteOut("Обновление иконок...\n");
  if (UpdateIcons(sv, *icons)) {
    // Recorded only after the download succeeded. After a failure the local copy still differs, so
    // GetUpdateablePkg offers the icons again on the next run.
    sv.state.local.packages.insert_or_assign(icons->id, icons);
    if (sv.state.local.Write()) {
      u::WriteErr("Ошибка: Не удалось сохранить репозиторий\n");
    }
  }
}

// Forced updates always, the others with "all" when they allow automatic updates.
bool installListed(Services& sv, const std::vector<PackagePtr>& list, bool all) {
  std::vector<PackagePtr> chosen;
  for (const PackagePtr& p : list) {
    if (p->Value("__force_update") == "true" || (all && p->GetBool("autoupdate"))) {
      chosen.push_back(p);
    }
  }
  // The plan is announced before the first install. The test that filled `chosen` has to stay in
  // step with the conditions of the loop below, or the plan and the installs would differ.
  sv.archives.expect(PlanArchives(sv.state, chosen));
  bool changed = false;
  for (const PackagePtr& p : list) {
    if (p->Value("__force_update") == "true") {
      if (installPkg(sv, p)) {
        p->extra.insert_or_assign("__updateable", "false");
        changed = true;
      }
      // Reached after a failed install too, so a forced package that also has "autoupdate" is not
      // tried a second time below.
      continue;
    }
    if (all && p->GetBool("autoupdate") && installPkg(sv, p)) {
      changed = true;
    }
  }
  return changed;
}

void printResult(const Repository& main, const std::vector<PackagePtr>& list, bool dumpini) {
  if (dumpini) {
    ConsoleSink out;
    (void)out.WriteString("[ОК]\n");  // a console sink's writes never fail
    main.Dump(out);
    return;
  }
  std::string text = "Доступны обновления для " + std::to_string(list.size()) + " пакетов.\n";
  for (const PackagePtr& p : list) {
    text += p->PrintShort();
  }
  u::WriteOut(text);
}

}  // namespace

u::Error repoDownload(const std::string& destination, u::StringList& sources, Repository& loaded,
                      CatalogueRefresh* refresh) {
  if (sources.empty()) {
    u::Fatal("Список источников пуст");
  }
  const std::string temporary = fileman::MakeTempFilePath("repo");
  CatalogueFetch fetch(temporary, refresh);
  CatalogueGate gate(destination);  // second signature and serial (catalogue_trust.h)
  std::string bytes;
  bool done = false;
  bool notModified = false;
  for (size_t i = 0; i < sources.size() && !done; ++i) {
    const std::string number = std::to_string(i + 1);
    if (u::Error e = fetch.from(sources[i], notModified)) {
      u::WriteErr(e.text() + "\n");
      u::WriteOut("Скачать из " + number + "-го источника не удалось, следующий...\n");
    } else if (notModified) {  // NOLINT(bugprone-branch-clone): "main.repo" is what this source still has
      std::swap(sources[0], sources[i]);
      done = true;
    } else if (u::Error e = catalogueOf(temporary, destination, bytes, gate, loaded)) {
      u::WriteErr(e.text() + "\n");
      explainRefusal(e, temporary, bytes);
      u::WriteOut("Распаковать из " + number + "-го источника не удалось, следующий...\n");
      bytes.clear();
    } else {
      std::swap(sources[0], sources[i]);
      done = true;
    }
  }
  fileman::RemoveQuietly(temporary);
  if (!done) {
    return u::Error("не удалось скачать файл");
  }
  if (notModified) {  // verified and loadable when it was accepted
    loaded = refresh ? refresh->keptCatalogue() : RepoLoad(destination);
    return {};
  }
  u::Check(uini::fsys::WriteAtomic(destination, bytes), "can't create file");
  fetch.accepted(sources[0], bytes);
  gate.Remember();
  return {};
}

std::vector<PackagePtr> Merge(Repository& main, const Repository& local) {
  std::vector<PackagePtr> result;
  for (const auto& [id, q] : local.packages) {
    const auto found = main.packages.find(id);
    if (found == main.packages.end()) {
      q->extra.insert_or_assign("__installed", "true");
      main.packages.emplace(id, q);
      continue;
    }
    Package& m = *found->second;
    m.extra.insert_or_assign("__installed", "true");
    if (!SameVersion(m, *q)) {
      if (m.GetBool("disable_update")) {
        continue;
      }
      m.extra.insert_or_assign("__updateable", "true");
      if (CheckForceUpdate(m, q.get())) {
        m.extra.insert_or_assign("__force_update", "true");
      }
      result.push_back(found->second);
    }
    if (&m == q.get()) {
      continue;  // a package installed in this run is the catalogue's own: its state keys are there already
    }
    for (const auto& [key, value] : q->extra) {
      if (key.starts_with("_") && !key.starts_with("__")) {
        m.extra.insert_or_assign(key, value);
      }
    }
  }
  return result;
}

// Any difference SameVersion reports is enough; nothing checks which side is newer. Unlike Merge,
// this does not look at "disable_update". Null means the catalogue lacks the package or the
// installed copy matches.
PackagePtr GetUpdateablePkg(const Repository& main, const Repository& local, const std::string& id) {
  const auto m = main.packages.find(id);
  if (m == main.packages.end()) {
    return nullptr;
  }
  const auto q = local.packages.find(id);
  return q == local.packages.end() || !SameVersion(*m->second, *q->second) ? m->second : nullptr;
}

// The database is named by its digest like an archive: what arrives is checked
// against the name, beside the old file, and only then renamed over it.
bool UpdateIcons(Services& sv, const Package& p) {
  const std::string target = uini::fsys::NativePath(uini::winpath::Join({sv.state.userDir, "main.icons"}));
  const std::string arriving = target + ".download";
  std::string digest, sha256;
  const auto [bytes, known] = p.GetInt("bytes");
  u::Error e = fileman::DownloadVerifiedFromUrlList(
      arriving, sv.state.sources, p.sha1(), digest, sha256, [](const std::string&) {}, u::Console(), nullptr,
      known && bytes >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(bytes)) : std::nullopt);
  if (!e) {
    e = fileman::CheckSha256(sha256, p.Value("sha256"));
  }
  if (!e) {
    e = fileman::MoveReplacing(arriving, target);
  }
  if (e) {
    fileman::RemoveQuietly(arriving);
  }
  u::Warn(e, "icons db: ");
  return !e;
}

void RepoUpdate(Services& sv, const std::string& operand, bool dumpini, const std::function<void()>& selfUpdate) {
  const bool all = operand == "all";
  if (!operand.empty() && !all) {
    sv.state.sources = fileman::UsableSources({operand});
  }
  u::WriteOut("Обновление репозитория...\n");
  Repository catalogue;
  CatalogueRefresh refresh(sv.state.local, sv.state.sources, sv.state.mainRepoPath);
  if (u::Error e = repoDownload(sv.state.mainRepoPath, sv.state.sources, catalogue, &refresh)) {
    u::WriteOut("Ошибка: не удалось обновить репозиторий:\n\t " + e.text() + "\n");
    return;
  }
  sv.state.main = std::move(catalogue);
  if (refresh.rememberIn(sv.state.local)) {
    (void)sv.state.local.Write();  // not kept: the next update downloads in full
  }
  carrySources(sv);
  updateIcons(sv);
  FetchAhead ahead(sv.archives, sv.state.sources, ParallelDownloads(sv.state.local));
  Services run = WithArchives(sv, ahead);
  bool changed = false;
  if (const PackagePtr gui = GetUpdateablePkg(*sv.state.main, sv.state.local, "_qvpm-gui")) {
    sysinfo::ConfirmTerminate = false;
    changed = installPkg(run, gui);
  }
  if (GetUpdateablePkg(*sv.state.main, sv.state.local, "_qvpm") && !sv.state.developerMode) {
    sv.deferred.Do(sv.state.root, sv.runner);
    selfUpdate();
    u::Quit(0);
  }
  std::vector<PackagePtr> list = Merge(*sv.state.main, sv.state.local);
  changed = installListed(run, list, all) || changed;
  ahead.stop();
  if (changed) {
    list = Merge(*sv.state.main, sv.state.local);
    sv.deferred.Do(sv.state.root, sv.runner);
  }
  printResult(*sv.state.main, list, dumpini);
}

}  // namespace pkgman
