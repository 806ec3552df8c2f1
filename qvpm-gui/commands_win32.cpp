// The actions of the window: each becomes a qvpm run in the session's queue; the runs
// go one at a time, and what they print lands in the log as it comes.
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "common/win32/wide.h"
#include "qvpm-gui/app_win32.h"
#include "qvpm-gui/runner_win32.h"

namespace qvgui {
namespace {

constexpr std::size_t kLogLimit = 1 << 20;  // characters kept in the log pane

// Drops the carriage returns already there and puts one before each newline, so "a\r\nb\n" and
// "a\nb\n" both become "a\r\nb\r\n".
std::wstring withCrLf(const std::string& text) {
  std::wstring wide;
  for (wchar_t c : win32::Widen(text)) {
    if (c == L'\n') {
      wide += L'\r';
    }
    if (c != L'\r') {
      wide += c;
    }
  }
  return wide;
}

std::string joined(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) {
    text += (text.empty() ? "" : ", ") + id;
  }
  return text;
}

// `kept`: what the list chose before the model was rebuilt.
void afterChange(App& app, const ChosenPackages& kept) {
  if (app.session.ModelChanged()) {
    // The order matters: the filter must drop its remembered row indexes before ApplyFilter runs,
    // or a query that narrows the last one would be tried only on indexes taken from the old
    // model.
    app.rowFilter.Forget();
    DropUnknownMarks(app.marked, app.session.GetModel());
    FillCategories(app);
    ApplyFilter(app, Redraw::everyLine, &kept);
  }
}

}  // namespace

void AppendLog(App& app, const std::string& text) {
  const int length = GetWindowTextLengthW(app.log);
  if (static_cast<std::size_t>(length) > kLogLimit) {
    // Over the limit the older half goes in one cut, so trimming is rare rather than part of each
    // append: at 1048577 characters the first 524288 are removed.
    SendMessageW(app.log, EM_SETSEL, 0, length / 2);
    SendMessageW(app.log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
  }
  // Measured again, since the cut may have shortened the text. An empty selection at the very end
  // turns the replacement into an append.
  const int end = GetWindowTextLengthW(app.log);
  SendMessageW(app.log, EM_SETSEL, end, end);
  const std::wstring wide = withCrLf(text);
  SendMessageW(app.log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
}

void SetStatus(App& app, const std::string& line, bool toLog) {
  const std::wstring wide = win32::Widen(line);
  SendMessageW(app.status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  if (toLog) {
    AppendLog(app, "» " + line + "\n");
  }
}

void BenchMark(App& app, const char* what, double ms) {
  if (app.benchLog.empty()) {
    return;
  }
  FILE* file = _wfopen(app.benchLog.c_str(), L"a");
  if (file != nullptr) {
    std::fprintf(file, "%s %.3f rows=%zu\n", what, ms, app.shown.size());
    std::fclose(file);
  }
}

// Called after each queued action and after each finished run. When the session offers no step it
// changes nothing, so callers need not check first.
void RunNext(App& app) {
  const std::optional<Step> step = app.session.Next();
  if (!step) {
    return;
  }
  const std::vector<std::string> args = QvpmArguments(*step);
  std::string shown = "qvpm";
  for (const std::string& arg : args) {
    shown += " " + arg;
  }
  AppendLog(app, "> " + shown + "\n");
  SendMessageW(app.status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(win32::Widen("Выполняется: " + shown).c_str()));
  // Emptied before the start, so that what Finish later reads belongs to this step alone.
  app.output.clear();
  const std::string error = StartQvpm(app.window, app.qvpmPath, args);
  if (!error.empty()) {
    SetStatus(app, app.session.StartFailed(win32::Narrow(app.qvpmPath), error).line, true);
  }
}

// Takes ownership of `piece` and frees it on return, so it must come from new and the sender must
// not touch it afterwards.
void OnOutput(App& app, std::string* piece) {
  std::unique_ptr<std::string> owned(piece);
  app.output += *owned;
  // With no step running the kind falls back to a listing: the text is gathered but not logged.
  const StepKind kind = app.session.Running() ? app.session.Running()->kind : StepKind::listCatalogue;
  // Listings and the catalogue dump are data, not news: the log shows what changes things,
  // the refresh up to the start of its dump.
  if (kind == StepKind::install || kind == StepKind::remove) {
    AppendLog(app, *owned);
  } else if (kind == StepKind::refresh) {
    // The marker is sought in the whole output, so one split between two pieces is found too. With
    // 100 bytes before this piece and the marker at 130, the log gets bytes 100 to 130, the
    // marker's first newline included. Once the marker lies at or before the piece's start,
    // nothing more is logged.
    const std::size_t before = app.output.size() - owned->size();
    const std::size_t dump = app.output.find("\nSTART\n");
    if (dump == std::string::npos) {
      AppendLog(app, *owned);
    } else if (dump > before) {
      AppendLog(app, app.output.substr(before, dump + 1 - before));
    }
  }
}

void OnDone(App& app, DWORD status) {
  // Kept in a local, because the decisions below are made after Finish has been told that the step
  // is over.
  const StepKind kind = app.session.Running() ? app.session.Running()->kind : StepKind::listCatalogue;
  if (kind == StepKind::listInstalled) {
    BenchMark(app, "listing-arrived",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - app.started).count());
  }
  const ChosenPackages kept = ChosenInList(app);  // read while the lines show the model they were made from
  const auto finishing = std::chrono::steady_clock::now();
  const Outcome outcome = app.session.Finish(static_cast<int>(status), app.output);
  BenchMark(app, "finish",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - finishing).count());
  app.output.clear();
  if (!outcome.line.empty()) {
    // A successful listing of the installed packages shows in the status bar only; other outcomes
    // with a line are logged as well.
    SetStatus(app, outcome.line, outcome.failed || kind != StepKind::listInstalled);
  }
  if (kind == StepKind::details) {
    ShowDetailsText(app);
  }
  if (kind == StepKind::install || kind == StepKind::remove) {
    // The marks go whether the run succeeded or failed.
    app.marked.clear();
    InvalidateRect(app.list, nullptr, FALSE);  // the marks' ticks go
  }
  // The list is brought in line with the model before the next step is started.
  afterChange(app, kept);
  RunNext(app);
}

void InstallChosen(App& app) {
  const std::vector<std::string> ids = ChosenIds(app);
  if (ids.empty()) {
    SetStatus(app, "Выберите пакеты для установки", false);
    return;
  }
  RememberFilter(app);
  app.session.Install(ids);
  // The status comes before RunNext, which replaces it with the command line when a step starts;
  // the log keeps both.
  SetStatus(app, "В очереди установка: " + joined(ids), true);
  RunNext(app);
}

void RemoveChosen(App& app) {
  // Taken before the question, so the packages removed are the ones it names, even if the list
  // changes while the box is open.
  const std::vector<std::string> ids = ChosenIds(app);
  if (ids.empty()) {
    SetStatus(app, "Выберите пакеты для удаления", false);
    return;
  }
  const std::wstring question = win32::Widen("Удалить пакеты: " + joined(ids) + "?");
  // The second button, No, is the default, so a stray Enter removes nothing.
  if (MessageBoxW(app.window, question.c_str(), L"Удаление пакетов", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
      IDYES) {
    return;
  }
  app.session.Remove(ids);
  SetStatus(app, "В очереди удаление: " + joined(ids), true);
  RunNext(app);
}

// Walks the whole model rather than the shown rows, so packages hidden by the filter are updated
// too. An update is queued as an install of the same id.
void UpdateAll(App& app) {
  std::vector<std::string> ids;
  for (const PackageRow& row : app.session.GetModel().Rows()) {
    if (row.state == PackageState::updateAvailable) {
      ids.push_back(row.id);
    }
  }
  if (ids.empty()) {
    SetStatus(app, "Обновлений нет", false);
    return;
  }
  app.session.Install(ids);
  SetStatus(app, "В очереди обновление: " + joined(ids), true);
  RunNext(app);
}

void Refresh(App& app) {
  app.session.Refresh();
  RunNext(app);
}

void ShowDetails(App& app) {
  // An index into the model's rows, not a line of the list; negative when there is none.
  const int row = FocusedRow(app);
  if (row < 0) {
    return;
  }
  app.session.ShowDetails(app.session.GetModel().Rows()[static_cast<std::size_t>(row)].id);
  RunNext(app);
}

bool ConfirmClose(App& app) {
  // Either sign of work is enough to ask: a busy session or a live qvpm process.
  if (!app.session.Busy() && !QvpmRunning()) {
    return true;
  }
  return MessageBoxW(app.window, L"qvpm ещё выполняет действие. Закрыть окно, не дожидаясь его окончания?", L"qvpm-gui",
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

}  // namespace qvgui
