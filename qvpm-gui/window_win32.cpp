// The main window: its controls, their layout in proportions of the client area, and
// the messages of the window and its list.
#include <windows.h>
#include <commctrl.h>

#include "common/win32/wide.h"
#include "qvpm-gui/app_win32.h"
#include "qvpm-gui/runner_win32.h"

namespace qvgui {
namespace {

// CreateMainWindow loads the settings, creates the window and its controls, then sets fonts and
// layout before showing it. From then on windowProc finds the App through the window's user data
// and hands each message to a handler; buttons and the list's popup menu share command ids and so
// meet in onCommand. Choosing a category or a filter text ends in ApplyFilter, which refills
// app.shown, and the list asks for its texts through GetRowText as it draws. Sizes in pixels
// depend on app.dpi, so it must be set before SetFonts and Layout run.
constexpr wchar_t kClassName[] = L"QvpmGuiWindow";
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED, named by the headers of Windows 8.1 on

// A column's position in kColumns is the column number that GetRowText switches on, so reordering
// one means reordering the other.
struct Column {
  const wchar_t* title;
  int percent;  // of the list's width
};
constexpr Column kColumns[] = {
    {L"Название", 24}, {L"Версия", 11}, {L"Установлена", 16}, {L"Размер", 10}, {L"Описание", 38}};

// Titles, ids and app.buttons are matched by index, and the loops over them count to 5.
constexpr const wchar_t* kButtonTitles[] = {L"Установить", L"Удалить", L"Каталог", L"Обновить всё", L"Сведения"};
constexpr int kButtonIds[] = {kInstallButton, kRemoveButton, kRefreshButton, kUpdateAllButton, kDetailsButton};

// The window's DPI: GetDpiForWindow where the system has it (Windows 10), else the
// screen's, which older systems give every window.
UINT windowDpi(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  // The function is looked up at run time because a direct import would keep the program from
  // loading on systems that lack it.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto getDpi = reinterpret_cast<GetDpi>(
      reinterpret_cast<void (*)()>(user32 != nullptr ? GetProcAddress(user32, "GetDpiForWindow") : nullptr));
  if (getDpi != nullptr) {
    return getDpi(window);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return static_cast<UINT>(dpi);
}

// Null until WM_NCCREATE has stored the pointer.
App* appOf(HWND window) { return reinterpret_cast<App*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// Turns a length meant for 96 DPI into the window's: 4 becomes 6 at 144 DPI.
int scaled(const App& app, int value) { return MulDiv(value, static_cast<int>(app.dpi), 96); }

// The 10 by 10 size is only a start; Layout gives the real one. For a child window the menu
// argument carries the control's id, which comes back in WM_COMMAND.
HWND child(App& app, const wchar_t* cls, DWORD style, DWORD exStyle, int id, const wchar_t* text = L"") {
  return CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, app.window,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app.instance, nullptr);
}

void createList(App& app) {
  // With LVS_OWNERDATA the list stores no rows, only a count, which ApplyFilter sets; texts are
  // fetched by LVN_GETDISPINFOW.
  app.list =
      child(app, WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP, WS_EX_CLIENTEDGE, kListId);
  ListView_SetExtendedListViewStyle(app.list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(kColumns[i].title);
    column.cx = 100;
    ListView_InsertColumn(app.list, i, &column);
  }
}

void createControls(App& app) {
  app.filter = child(app, WC_COMBOBOXW, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0, kFilterId);
  // The edit field inside the combo box is a window of its own; the focus and the selection
  // messages must go to it.
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  GetComboBoxInfo(app.filter, &info);
  app.filterEdit = info.hwndItem;
  for (int i = 0; i < 5; ++i) {
    app.buttons[i] = child(app, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, 0, kButtonIds[i], kButtonTitles[i]);
  }
  app.categories = child(app, WC_LISTBOXW, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                         WS_EX_CLIENTEDGE, kCategoriesId);
  createList(app);
  const DWORD readOnlyText = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP;
  app.details = child(app, WC_EDITW, readOnlyText, WS_EX_CLIENTEDGE, kDetailsId);
  app.log = child(app, WC_EDITW, readOnlyText, WS_EX_CLIENTEDGE, kLogId);
  // Raises the edit control's small default limit, at which a long log would stop taking text.
  SendMessageW(app.log, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  app.status = child(app, STATUSCLASSNAMEW, SBARS_SIZEGRIP, 0, kStatusId);
  // Added in the history's order, since onCommand uses the chosen index to look into app.history.
  for (const std::wstring& entry : app.history) {
    SendMessageW(app.filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
}

void onNotify(App& app, NMHDR* header) {
  if (header->hwndFrom != app.list) {
    return;
  }
  if (header->code == LVN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    if (info->item.mask & LVIF_TEXT) {
      // The list owns this buffer and cchTextMax is its size, so the text is copied into it and
      // cut to fit.
      GetRowText(app, info->item.iItem, info->item.iSubItem, info->item.pszText, info->item.cchTextMax);
    }
  } else if (header->code == NM_DBLCLK) {
    ShowDetails(app);
  } else if (header->code == NM_RCLICK) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kInstallButton, L"Установить / обновить\tIns");
    AppendMenuW(menu, MF_STRING, kRemoveButton, L"Удалить…\tDel");
    AppendMenuW(menu, MF_STRING, kDetailsButton, L"Сведения\tEnter");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kRefreshButton, L"Обновить каталог\tF5");
    AppendMenuW(menu, MF_STRING, kUpdateAllButton, L"Обновить всё\tCtrl+U");
    POINT at{};
    GetCursorPos(&at);
    // The choice arrives as an ordinary WM_COMMAND to app.window, with the same id as the button.
    // The call returns once the menu is closed, so the menu can then be destroyed.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, app.window, nullptr);
    DestroyMenu(menu);
  }
}

void onCategory(App& app) {
  const int index = static_cast<int>(SendMessageW(app.categories, LB_GETCURSEL, 0, 0));
  const auto& categories = app.session.GetModel().Categories();
  if (index <= 0) {
    app.view = {};
  } else if (index == 1) {
    app.view = {Group::installed, ""};
  } else if (index == 2) {
    app.view = {Group::updates, ""};
  } else if (index - 3 < static_cast<int>(categories.size())) {
    app.view = {Group::category, categories[static_cast<std::size_t>(index - 3)].id};
  }
  ApplyFilter(app);
}

void onCommand(App& app, int id, int code) {
  switch (id) {
    case kFilterId:
      if (code == CBN_EDITCHANGE) {
        // Filtered by the message loop once no more typing waits.
        if (!app.filterPending) {
          app.filterPending = true;
          // Only the first edit of a burst sets the time, so the keystroke measurement covers the
          // whole wait until ApplyFilter clears filterPending.
          app.editedAt = app.keyAt;
        }
      } else if (code == CBN_SELCHANGE) {
        const int index = static_cast<int>(SendMessageW(app.filter, CB_GETCURSEL, 0, 0));
        if (index >= 0 && index < static_cast<int>(app.history.size())) {
          // CBN_SELCHANGE comes before the combo box updates its edit field; without this
          // ApplyFilter would read the old text.
          SetWindowTextW(app.filter, app.history[static_cast<std::size_t>(index)].c_str());
        }
        ApplyFilter(app);
      }
      return;
    case kCategoriesId:
      if (code == LBN_SELCHANGE) {
        onCategory(app);
      }
      return;
    case kInstallButton: return InstallChosen(app);
    case kRemoveButton: return RemoveChosen(app);
    case kRefreshButton: return Refresh(app);
    case kUpdateAllButton: return UpdateAll(app);
    case kDetailsButton: return ShowDetails(app);
  }
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  App* app = appOf(window);
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    // lpCreateParams is the &app given to CreateWindowExW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when there is no App yet.
  if (app == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  switch (message) {
    case WM_SIZE: Layout(*app); return 0;
    case kDpiChanged: {
      // The new DPI and fonts come before the move, because the resulting WM_SIZE runs Layout,
      // which scales by app->dpi.
      app->dpi = HIWORD(wParam);
      SetFonts(*app);
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      // Below this the buttons' words no longer fit.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {scaled(*app, 600), scaled(*app, 380)};
      return 0;
    }
    case WM_NOTIFY: onNotify(*app, reinterpret_cast<NMHDR*>(lParam)); return 0;
    case WM_COMMAND: onCommand(*app, LOWORD(wParam), HIWORD(wParam)); return 0;
    case kOutputMessage: OnOutput(*app, reinterpret_cast<std::string*>(lParam)); return 0;
    case kDoneMessage: OnDone(*app, static_cast<DWORD>(wParam)); return 0;
    case WM_CLOSE:
      if (ConfirmClose(*app)) {
        // Saving comes first: it reads the placement and the filter text from windows that
        // DestroyWindow takes away.
        SaveSettings(*app);
        DestroyWindow(window);
      }
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void SetFonts(App& app) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  LOGFONTW face = metrics.lfMessageFont;
  // A negative height asks for the character height without internal leading. Nine points are 9 *
  // 96 / 72 = 12 pixels at 96 DPI and 18 at 144.
  face.lfHeight = -MulDiv(9, static_cast<int>(app.dpi), 72);
  HFONT font = CreateFontIndirectW(&face);
  HWND controls[] = {app.filter,     app.categories, app.list,       app.details,    app.log,       app.status,
                     app.buttons[0], app.buttons[1], app.buttons[2], app.buttons[3], app.buttons[4]};
  for (HWND control : controls) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  // The old font is deleted only now, when no control here draws with it any more. On the first
  // call there is none.
  if (app.font != nullptr) {
    DeleteObject(app.font);
  }
  app.font = font;
}

void Layout(App& app) {
  RECT client{};
  GetClientRect(app.window, &client);
  // The status bar places itself at the bottom on WM_SIZE, whatever the arguments; its height can
  // be measured only after that.
  SendMessageW(app.status, WM_SIZE, 0, 0);
  RECT statusRect{};
  GetWindowRect(app.status, &statusRect);
  const int width = client.right;
  const int height = client.bottom - (statusRect.bottom - statusRect.top);
  const int gap = scaled(app, 4);
  const int row = scaled(app, 26);
  // The filter takes a third of the top row, the buttons share the rest.
  const int filterWidth = width / 3;
  // A drop-down combo box's height includes its opened list, hence 200 rather than the row's
  // height.
  MoveWindow(app.filter, gap, gap, filterWidth - gap, scaled(app, 200), TRUE);
  // For a width of 1000 at 96 DPI the filter's third is 333, and each button gets (1000 - 333 - 4)
  // / 5 = 132, of which 4 is the gap.
  const int buttonWidth = (width - filterWidth - gap) / 5;
  for (int i = 0; i < 5; ++i) {
    MoveWindow(app.buttons[i], filterWidth + gap + i * buttonWidth, gap, buttonWidth - gap, row, TRUE);
  }
  const int top = row + 2 * gap;
  // With 700 pixels above the status bar at 96 DPI, top is 34, the log's share 133 and the middle
  // 529; the log then starts at 567 and ends at 696, one gap above the bar.
  const int logHeight = (height - top) / 5;
  const int middle = height - top - logHeight - gap;
  const int left = width / 5;
  const int detailsWidth = width / 4;
  MoveWindow(app.categories, gap, top, left - gap, middle, TRUE);
  MoveWindow(app.list, left + gap, top, width - left - detailsWidth - 2 * gap, middle, TRUE);
  MoveWindow(app.details, width - detailsWidth, top, detailsWidth - gap, middle, TRUE);
  MoveWindow(app.log, gap, top + middle + gap, width - 2 * gap, logHeight - gap, TRUE);
  // The columns leave room for the vertical scroll bar whether it shows or not: sized
  // to an empty list, they would overflow once the rows come and bring a horizontal
  // bar over the last line.
  RECT listRect{};
  GetClientRect(app.list, &listRect);
  const bool barShown = (GetWindowLongPtrW(app.list, GWL_STYLE) & WS_VSCROLL) != 0;
  // The client area already excludes a visible scroll bar, so its width is subtracted only while
  // it is hidden.
  const int rowWidth = listRect.right - (barShown ? 0 : GetSystemMetrics(SM_CXVSCROLL));
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    // The percentages add up to 99 and the division rounds down, so the columns stay within
    // rowWidth: 500 gives 120, 55, 80, 50 and 190, together 495.
    ListView_SetColumnWidth(app.list, i, rowWidth * kColumns[i].percent / 100);
  }
}

bool CreateMainWindow(App& app, int show) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = app.instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  windowClass.hIcon = LoadIconW(app.instance, MAKEINTRESOURCEW(1));
  if (RegisterClassExW(&windowClass) == 0) {
    return false;
  }
  RECT bounds{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
  bool maximized = false;
  // Has to precede createControls, which fills the filter's list from the loaded history.
  LoadSettings(app, bounds, maximized);
  app.window = CreateWindowExW(0, kClassName, L"qvpm-gui — пакеты Quenvale", WS_OVERLAPPEDWINDOW, bounds.left,
                               bounds.top, bounds.right, bounds.bottom, nullptr, nullptr, app.instance, &app);
  if (app.window == nullptr) {
    return false;
  }
  app.dpi = windowDpi(app.window);
  createControls(app);
  SetFonts(app);
  Layout(app);
  // A saved maximized state overrides the show command the caller passed.
  ShowWindow(app.window, maximized ? SW_SHOWMAXIMIZED : show);
  SetFocus(app.filterEdit);
  return true;
}

}  // namespace qvgui
