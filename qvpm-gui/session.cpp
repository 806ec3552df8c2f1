/*
 * Keeps a queue of qvpm runs and turns the output of each into model data and a status line. The
 * caller takes a step from Next, runs it, and reports back through Finish or StartFailed; until
 * then Next gives nothing, so one step runs at a time. Changes and refreshes queue a pair of
 * listings behind them, and the installed listing, the second of the pair, rebuilds the model. The
 * dump of the last good refresh is kept and used in later rebuilds.
 */
#include "qvpm-gui/session.h"

#include <algorithm>
#include <utility>

#include "qvpm-gui/dump_parse.h"
#include "qvpm-gui/listing_parse.h"

namespace qvgui {
namespace {

// Lines of qvpm that mean failure although it ends with status 0.
constexpr std::string_view kUpdateFailed = "Ошибка: не удалось обновить репозиторий:";
// These texts are looked for in the output byte for byte, so they must stay exactly as qvpm prints
// them.
constexpr std::string_view kNoCatalogue = "Не удалось загрузить репозитоиий";
constexpr std::string_view kSourceFailed = "-го источника не удалось";
// The leading blank belongs to the suffix, so that cutting it off leaves the bare id.
constexpr std::string_view kInstalledSuffix = " установлен";
constexpr std::string_view kRemovedSuffix = " удалён";

bool isListing(StepKind kind) { return kind == StepKind::listCatalogue || kind == StepKind::listInstalled; }

int countResultLines(const std::string& output, std::string_view suffix) {
  int count = 0;
  for (std::string_view line : SplitLines(output)) {
    if (line.starts_with("[OK] ") && line.ends_with(suffix)) {
      ++count;
    }
  }
  return count;
}

int countLinesWith(const std::string& output, std::string_view part) {
  int count = 0;
  for (std::string_view line : SplitLines(output)) {
    if (line.find(part) != std::string_view::npos) {
      ++count;
    }
  }
  return count;
}

// Adds the last non-blank line of the output to the status, as that is where a failing program
// usually says why.
Outcome exitFailure(int exitCode, const std::string& output) {
  std::string line = "qvpm завершился с кодом " + std::to_string(exitCode);
  const std::string last = LastLine(output);
  if (!last.empty()) {
    line += ": " + last;
  }
  return {line, true};
}

}  // namespace

std::vector<std::string> QvpmArguments(const Step& step) {
  std::vector<std::string> args;
  switch (step.kind) {
    case StepKind::listCatalogue: return {"-l"};
    case StepKind::listInstalled: return {"-li"};
    case StepKind::details: args = {"-pi"}; break;
    case StepKind::install: args = {"-i"}; break;
    case StepKind::remove: args = {"-r"}; break;
    case StepKind::refresh: return {"-u", "--dumpini"};
  }
  args.insert(args.end(), step.ids.begin(), step.ids.end());
  return args;
}

// Searches from the end and skips blank lines: "a\n  b\n\n" gives "  b", indentation included.
// Empty when there is no such line.
std::string LastLine(const std::string& output) {
  const std::vector<std::string_view> lines = SplitLines(output);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->find_first_not_of(" \t") != std::string_view::npos) {
      return std::string(*it);
    }
  }
  return {};
}

void Session::enqueue(Step step) { waiting_.push_back(std::move(step)); }

void Session::Reload() {
  // One pair of listings at the end serves every change queued before it.
  std::erase_if(waiting_, [](const Step& s) { return isListing(s.kind); });
  // The catalogue must come first, since the model is rebuilt when the installed listing finishes.
  // Two installs queued in a row leave install, install, "-l", "-li".
  enqueue({StepKind::listCatalogue, {}});
  enqueue({StepKind::listInstalled, {}});
}

void Session::Install(std::vector<std::string> ids) {
  if (ids.empty()) {
    return;
  }
  enqueue({StepKind::install, std::move(ids)});
  Reload();
}

void Session::Remove(std::vector<std::string> ids) {
  if (ids.empty()) {
    return;
  }
  enqueue({StepKind::remove, std::move(ids)});
  Reload();
}

void Session::Refresh() {
  enqueue({StepKind::refresh, {}});
  Reload();
}

void Session::ShowDetails(std::string id) {
  // Only waiting requests are dropped; one that is already running finishes, and the newer one
  // then replaces its details.
  std::erase_if(waiting_, [](const Step& s) { return s.kind == StepKind::details; });
  enqueue({StepKind::details, {std::move(id)}});
}

std::optional<Step> Session::Next() {
  if (running_ || waiting_.empty()) {
    return std::nullopt;
  }
  running_ = std::move(waiting_.front());
  waiting_.pop_front();
  // Returns a copy; running_ stays set so that Finish knows which step the output belongs to.
  return running_;
}

Outcome Session::StartFailed(const std::string& program, const std::string& error) {
  running_.reset();
  // The waiting steps go too, so a qvpm that cannot be started is reported once and not again for
  // each step.
  waiting_.clear();
  return {"Не удалось запустить qvpm (" + program + "): " + error, true};
}

Outcome Session::Finish(int exitCode, const std::string& output) {
  if (!running_) {
    return {};
  }
  const Step step = std::move(*running_);
  // Cleared before the output is handled, so that Next can give the following step as soon as
  // Finish returns.
  running_.reset();
  Outcome outcome;
  switch (step.kind) {
    case StepKind::listCatalogue:
    case StepKind::listInstalled: return finishListing(step, exitCode, output);
    case StepKind::install:
    case StepKind::remove: outcome = finishChange(step, exitCode, output); break;
    case StepKind::refresh: outcome = finishRefresh(exitCode, output); break;
    case StepKind::details: return finishDetails(step, exitCode, output);
  }
  // The listings that follow would replace this message with their own, so it is kept for
  // finishListing to show again. A later success does not clear it.
  if (outcome.failed) {
    changeFailure_ = outcome;
  }
  return outcome;
}

void Session::rebuild() {
  model_.Build(catalogue_, installed_, dump_ ? &*dump_ : nullptr);
  modelChanged_ = true;
}

Outcome Session::finishListing(const Step& step, int exitCode, const std::string& output) {
  const bool catalogue = step.kind == StepKind::listCatalogue;
  Listing listing = ParseListing(output);
  Outcome outcome;
  // On a first start this is the usual case, so it gets advice instead of an exit code. The
  // catalogue is emptied, and the installed packages can still be shown.
  if (catalogue && exitCode != 0 && output.find(kNoCatalogue) != std::string::npos) {
    outcome = {"Каталог ещё не загружен: нажмите F5, чтобы получить его из источников", true};
    listing = {};
  } else if (exitCode != 0) {
    // Whatever was parsed before the failure is still stored below.
    outcome = exitFailure(exitCode, output);
  } else if (!listing.otherLines.empty()) {
    outcome = {"Не разобрано строк в выводе qvpm " + std::string(catalogue ? "-l" : "-li") + ": " +
                   std::to_string(listing.otherLines.size()) + " (первая: " + listing.otherLines.front() + ")",
               true};
  }
  (catalogue ? catalogue_ : installed_) = std::move(listing);
  // Kept until the installed listing ends, whose status line would otherwise hide it.
  if (catalogue) {
    catalogueOutcome_ = outcome;
  } else {
    // Rebuilds even after a failed listing, so the rows match what was stored. The status line
    // then goes by rank: this listing's own failure, a failed change, a failed catalogue listing,
    // and last the package counts.
    rebuild();
    if (!outcome.failed && changeFailure_.failed) {
      // The exchange empties the stored failure, so it is repeated once. When this listing itself
      // failed, it stays for the next one.
      outcome = std::exchange(changeFailure_, {});
    } else if (!outcome.failed && catalogueOutcome_.failed) {
      outcome = catalogueOutcome_;
    } else if (!outcome.failed) {
      outcome.line = "Пакетов: " + std::to_string(model_.Rows().size()) +
                     ", установлено: " + std::to_string(model_.InstalledCount()) +
                     ", обновлений: " + std::to_string(model_.UpdatableCount());
    }
  }
  return outcome;
}

Outcome Session::finishChange(const Step& step, int exitCode, const std::string& output) {
  const bool install = step.kind == StepKind::install;
  // Done before the exit code is looked at: a run that fails halfway may have installed some
  // packages, and their old verdicts must go. Removal needs no such step, as applyDump ignores the
  // flag of packages that are not installed.
  if (install && dump_) {
    forgetUpdates(output);
  }
  const int done = countResultLines(output, install ? kInstalledSuffix : kRemovedSuffix);
  if (exitCode != 0) {
    return exitFailure(exitCode, output);
  }
  const int wanted = static_cast<int>(step.ids.size());
  std::string line = (install ? "Установлено пакетов: " : "Удалено пакетов: ") + std::to_string(done) + " из " +
                     std::to_string(wanted);
  // With three packages wanted and two "[OK]" lines the status reads "2 из 3" and counts as a
  // failure, although qvpm ended with 0.
  if (done < wanted) {
    const std::string last = LastLine(output);
    return {line + (last.empty() ? "" : ": " + last), true};
  }
  return {line, false};
}

// What qvpm installed now is the catalogue's version: the refresh's "__updateable" no
// longer holds for it.
void Session::forgetUpdates(const std::string& output) {
  for (std::string_view line : SplitLines(output)) {
    if (!line.starts_with("[OK] ") || !line.ends_with(kInstalledSuffix)) {
      continue;
    }
    // 5 is the length of "[OK] ": from "[OK] foo установлен" this leaves "foo".
    const std::string_view id = line.substr(5, line.size() - 5 - kInstalledSuffix.size());
    for (DumpPackage& p : dump_->packages) {
      if (p.id == id) {
        p.keys.insert_or_assign("__updateable", "false");
      }
    }
  }
}

Outcome Session::finishRefresh(int exitCode, const std::string& output) {
  if (exitCode != 0) {
    return exitFailure(exitCode, output);
  }
  const std::size_t failed = output.find(kUpdateFailed);
  if (failed != std::string::npos) {
    // Searching from the marker on guarantees a line, at least the marker's own; a reason printed
    // below it is preferred.
    const std::string reason = LastLine(output.substr(failed));
    const std::size_t begin = reason.find_first_not_of(" \t");
    return {"Не удалось обновить каталог: " + (begin == std::string::npos ? reason : reason.substr(begin)), true};
  }
  // Parsed into a local first, so that output that breaks off leaves the previous dump in use. The
  // new one reaches the rows with the listings Refresh has queued.
  Dump dump;
  const DumpResult result = ParseDump(output, dump);
  if (result != DumpResult::ok) {
    return {result == DumpResult::noStart ? "В выводе qvpm -u нет начала каталога (START)"
                                          : "Вывод qvpm -u оборвался до конца каталога (STOP)",
            true};
  }
  dump_ = std::move(dump);
  const int sourcesFailed = countLinesWith(output, kSourceFailed);
  if (sourcesFailed > 0) {
    // Some sources failing is not a failed refresh: the catalogue was read, so the message is not
    // kept for later.
    return {"Каталог обновлён; не ответило источников: " + std::to_string(sourcesFailed), false};
  }
  return {"Каталог обновлён", false};
}

Outcome Session::finishDetails(const Step& step, int exitCode, const std::string& output) {
  if (exitCode != 0) {
    return exitFailure(exitCode, output);
  }
  const std::string id = step.ids.empty() ? std::string() : step.ids.front();
  std::string known;
  if (const PackageRow* row = model_.Find(id); row != nullptr) {
    // Puts the row back into the shape of a listing line without its id; it stays empty when the
    // model has no such package.
    known =
        row->name + " " + row->version + " [" + row->size + " МБ] " + row->description + " (" + row->buildDate + ")";
  }
  Details details;
  if (!ParseDetails(output, known, details)) {
    return {"Сведения о пакете " + id + " не разобраны", true};
  }
  // Details and their id change together and only after a successful parse, so a failure leaves
  // the previous pair intact.
  details_ = std::move(details);
  detailsId_ = id;
  return {};
}

}  // namespace qvgui
