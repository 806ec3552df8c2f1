// The list, the categories and the details pane drawn from the session's model.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>

#include "common/win32/wide.h"
#include "qvpm-gui/app_win32.h"
#include "qvpm-gui/row_diff.h"
#include "qvpm-gui/selection.h"

namespace qvgui {
namespace {

std::wstring withCount(const std::string& name, int count) {
  return win32::Widen(name) + L" (" + std::to_wstring(count) + L")";
}

std::wstring installedText(const PackageRow& row) {
  if (row.state == PackageState::notInstalled) {
    return {};
  }
  std::wstring text = win32::Widen(row.installedVersion.empty() ? "—" : row.installedVersion);
  if (row.state == PackageState::updateAvailable) {
    text += L" (обновление)";
  }
  return text;
}

// Lines that show a row are the list's to redraw; below the last row there is only
// the background, which the list leaves alone when its count shrinks by fewer lines
// than it shows, so that part is cleared here.
void redrawLines(App& app, const std::vector<LineRun>& runs) {
  const int count = static_cast<int>(app.shown.size());
  for (const LineRun& run : runs) {
    if (run.begin < count) {
      ListView_RedrawItems(app.list, run.begin, std::min(run.end, count) - 1);
    }
  }
  if (runs.empty() || runs.back().end <= count) {
    return;
  }
  RECT client{};
  GetClientRect(app.list, &client);
  RECT below = client;
  if (count > 0) {
    RECT last{};
    ListView_GetItemRect(app.list, count - 1, &last, LVIR_BOUNDS);
    below.top = std::max(last.bottom, client.top);
  } else {
    RECT header{};
    GetWindowRect(ListView_GetHeader(app.list), &header);
    below.top = header.bottom - header.top;
  }
  InvalidateRect(app.list, &below, TRUE);
}

ChosenLines chosenLines(const App& app) {
  ChosenLines lines;
  lines.focused = ListView_GetNextItem(app.list, -1, LVNI_FOCUSED);
  if (ListView_GetSelectedCount(app.list) == 0) {
    return lines;
  }
  for (int item = ListView_GetNextItem(app.list, -1, LVNI_SELECTED); item >= 0;
       item = ListView_GetNextItem(app.list, item, LVNI_SELECTED)) {
    lines.selected.push_back(item);
  }
  return lines;
}

// Moves the list's selection and focus from the lines `before` to `after`, item by
// item: a state set on every line at once walks the whole list. Lines that keep their
// state are left alone, so their pixels stay; a focus that moved is brought into view.
void moveChosen(App& app, const ChosenLines& before, const ChosenLines& after) {
  if (before == after) {
    return;
  }
  for (int line : before.selected) {
    ListView_SetItemState(app.list, line, 0, LVIS_SELECTED);
  }
  if (before.focused >= 0) {
    ListView_SetItemState(app.list, before.focused, 0, LVIS_FOCUSED);
  }
  for (int line : after.selected) {
    ListView_SetItemState(app.list, line, LVIS_SELECTED, LVIS_SELECTED);
  }
  if (after.focused >= 0) {
    ListView_SetItemState(app.list, after.focused, LVIS_FOCUSED, LVIS_FOCUSED);
    ListView_SetSelectionMark(app.list, after.focused);
    if (after.focused != before.focused) {
      ListView_EnsureVisible(app.list, after.focused, FALSE);
    }
  }
}

}  // namespace

ChosenPackages ChosenInList(const App& app) {
  return PackagesOnLines(app.session.GetModel(), app.shown, chosenLines(app));
}

std::wstring FilterText(const App& app) {
  const int length = GetWindowTextLengthW(app.filter);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(app.filter, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

void ApplyFilter(App& app, Redraw redraw, const ChosenPackages* kept) {
  const auto begin = std::chrono::steady_clock::now();
  app.filterPending = false;
  const std::string query = win32::Narrow(FilterText(app));
  // The list keeps its selection on line numbers; the packages on those lines are
  // found again in the new rows.
  const ChosenLines chosenBefore = chosenLines(app);
  const ChosenPackages chosen =
      kept != nullptr ? *kept : PackagesOnLines(app.session.GetModel(), app.shown, chosenBefore);
  const std::vector<int> before = std::move(app.shown);
  app.shown = app.rowFilter.Apply(app.session.GetModel(), app.view, query);
  const auto filtered = std::chrono::steady_clock::now();
  const int top = ListView_GetTopIndex(app.list);
  const int end = top + ListView_GetCountPerPage(app.list) + 1;  // with a line shown in part
  // A new count costs the list its scroll bar's redraw, milliseconds under wine, so an
  // unchanged one is not set again. Told a count, the list draws again only the lines
  // between the old and the new one; those above that which show another row are said
  // below, the rest keep their pixels.
  if (app.shown.size() != before.size()) {
    ListView_SetItemCountEx(app.list, static_cast<int>(app.shown.size()), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  }
  moveChosen(app, chosenBefore, LinesOfPackages(app.session.GetModel(), app.shown, chosen));
  if (redraw == Redraw::everyLine || ListView_GetTopIndex(app.list) != top) {
    InvalidateRect(app.list, nullptr, TRUE);
  } else {
    redrawLines(app, ChangedLines(before, app.shown, top, end));
  }
  UpdateWindow(app.list);
  const auto painted = std::chrono::steady_clock::now();
  // Written after the measured span: a file append under wine costs milliseconds itself.
  BenchMark(app, "filter-rows", std::chrono::duration<double, std::milli>(filtered - begin).count());
  BenchMark(app, "filter", std::chrono::duration<double, std::milli>(painted - begin).count());
  if (app.editedAt) {
    BenchMark(app, "keystroke", std::chrono::duration<double, std::milli>(painted - *app.editedAt).count());
    app.editedAt.reset();
  }
}

void FillCategories(App& app) {
  const Model& model = app.session.GetModel();
  const int selected = static_cast<int>(SendMessageW(app.categories, LB_GETCURSEL, 0, 0));
  SendMessageW(app.categories, WM_SETREDRAW, FALSE, 0);
  SendMessageW(app.categories, LB_RESETCONTENT, 0, 0);
  const std::wstring fixed[] = {withCount("Все", static_cast<int>(model.Rows().size())),
                                withCount("Установленные", model.InstalledCount()),
                                withCount("Обновления", model.UpdatableCount())};
  for (const std::wstring& line : fixed) {
    SendMessageW(app.categories, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  for (const CategoryRow& c : model.Categories()) {
    const std::wstring line = withCount(c.name, c.count);
    SendMessageW(app.categories, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  const int count = static_cast<int>(SendMessageW(app.categories, LB_GETCOUNT, 0, 0));
  SendMessageW(app.categories, LB_SETCURSEL, selected >= 0 && selected < count ? selected : 0, 0);
  SendMessageW(app.categories, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(app.categories, nullptr, TRUE);
}

void GetRowText(App& app, int item, int column, wchar_t* buffer, int size) {
  if (size <= 0) {
    return;
  }
  buffer[0] = L'\0';
  if (item < 0 || item >= static_cast<int>(app.shown.size())) {
    return;
  }
  const PackageRow& row =
      app.session.GetModel().Rows()[static_cast<std::size_t>(app.shown[static_cast<std::size_t>(item)])];
  std::wstring text;
  switch (column) {
    case 0:
      text = (app.marked.contains(row.id) ? L"✓ " : L"") + win32::Widen(row.name.empty() ? row.id : row.name);
      break;
    case 1: text = win32::Widen(row.version); break;
    case 2: text = installedText(row); break;
    case 3: text = row.size.empty() ? L"" : win32::Widen(row.size) + L" МБ"; break;
    default: text = win32::Widen(row.description);
  }
  lstrcpynW(buffer, text.c_str(), size);
  if (!app.firstRowsLogged) {
    app.firstRowsLogged = true;
    BenchMark(app, "first-rows",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - app.started).count());
  }
}

int FocusedRow(const App& app) {
  const int item = ListView_GetNextItem(app.list, -1, LVNI_FOCUSED);
  if (item < 0 || item >= static_cast<int>(app.shown.size())) {
    return -1;
  }
  return app.shown[static_cast<std::size_t>(item)];
}

// The marked packages, or else the selected ones.
std::vector<std::string> ChosenIds(const App& app) {
  std::vector<std::string> ids(app.marked.begin(), app.marked.end());
  if (!ids.empty()) {
    return ids;
  }
  const std::vector<PackageRow>& rows = app.session.GetModel().Rows();
  for (int item = ListView_GetNextItem(app.list, -1, LVNI_SELECTED);
       item >= 0 && item < static_cast<int>(app.shown.size());
       item = ListView_GetNextItem(app.list, item, LVNI_SELECTED)) {
    ids.push_back(rows[static_cast<std::size_t>(app.shown[static_cast<std::size_t>(item)])].id);
  }
  return ids;
}

void ToggleMark(App& app) {
  const int row = FocusedRow(app);
  if (row < 0) {
    return;
  }
  const std::string& id = app.session.GetModel().Rows()[static_cast<std::size_t>(row)].id;
  if (!app.marked.erase(id)) {
    app.marked.insert(id);
  }
  const int item = ListView_GetNextItem(app.list, -1, LVNI_FOCUSED);
  ListView_RedrawItems(app.list, item, item);
  if (item + 1 < static_cast<int>(app.shown.size())) {
    ListView_SetItemState(app.list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(app.list, item + 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(app.list, item + 1, FALSE);
  }
}

void ShowDetailsText(App& app) {
  const auto& details = app.session.LastDetails();
  if (!details) {
    return;
  }
  std::string text = details->summary + "\n\n";
  if (!details->licence.empty()) {
    text += "Лицензия: " + details->licence + "\n\n";
  }
  text += details->longDescription + "\n\n";
  text += "Источник пакета: " + details->source + "\n";
  text += "Ассоциации F4: " + details->assocF4 + "\n";
  text += "Ассоциации Enter: " + details->assocEnter + "\n";
  std::wstring wide;
  for (wchar_t c : win32::Widen(text)) {
    if (c == L'\n') {
      wide += L'\r';
    }
    wide += c;
  }
  SetWindowTextW(app.details, wide.c_str());
}

}  // namespace qvgui
