#include "qvpm/pkgman/repo_sections.h"

#include "qvpm/u/console.h"
#include "qvpm/u/quit.h"
#include "qvpm/uini/helpers.h"

namespace pkgman {

// A dot makes a part of any name, "DEFAULT.x" and "_cat:a.b" too: their
// parents are never packages, so they end as orphans.
SectionRole RoleOf(std::string_view name) {
  if (name.find('.') != std::string_view::npos) {
    return SectionRole::Part;
  }
  if (name == "DEFAULT") {
    return SectionRole::Skipped;
  }
  if (name.empty()) {
    return SectionRole::Nameless;
  }
  return name.starts_with(kCategoryPrefix) ? SectionRole::Category : SectionRole::Package;
}

std::string OrphanPartWarning(std::string_view sectionName) {
  const std::size_t dot = sectionName.find('.');
  std::string text = "Передупреждение: не найден пакет для подпакета:  ";
  text.append(sectionName.substr(0, dot)).append(" ").append(sectionName.substr(dot + 1)).append("\n");
  return text;
}

RepoReadStatus ReadRepoSections(const std::string& path, RepoSections& sections, u::Output& out,
                                const std::atomic<bool>* abandoned) {
  RepoReadStatus status;
  // The message of a malformed value is kept, never acted on here: this may
  // run on a thread of its own, and only the taker may end the process.
  if (!uini::parseFileStreaming(path, sections, status.error, out, abandoned, &status.malformed) && !status.error &&
      status.malformed.empty()) {
    status.error = u::Error(path + ": read incomplete");
  }
  status.nameless = !status.error && status.malformed.empty() && !sections.finish();
  return status;
}

void ReportUnread(const RepoReadStatus& status) {
  if (!status.malformed.empty()) {
    uini::fatal(status.malformed);
  }
  if (status.error) {
    u::WriteOut("Не удалось загрузить репозитоиий, ошибка:\n   " + status.error.text() + "\n");
    u::Quit(1);
  }
  if (status.nameless) {
    u::Fatal("Безымянный пакет");
  }
}

}  // namespace pkgman
