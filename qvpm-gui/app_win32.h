// The window's state, shared by the files of the Win32 shell. One instance, owned by
// wWinMain and reached from the window through GWLP_USERDATA.
#pragma once
#include <windows.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qvpm-gui/filter.h"
#include "qvpm-gui/selection.h"
#include "qvpm-gui/session.h"

namespace qvgui {

enum ControlId : int {
  kFilterId = 100,
  kCategoriesId,
  kListId,
  kDetailsId,
  kLogId,
  kStatusId,
  kInstallButton,
  kRemoveButton,
  kRefreshButton,
  kUpdateAllButton,
  kDetailsButton,
};

struct App {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  HWND filter = nullptr;  // a combo box: the text and its history
  HWND filterEdit = nullptr;
  HWND categories = nullptr;
  HWND list = nullptr;
  HWND details = nullptr;
  HWND log = nullptr;
  HWND status = nullptr;
  HWND buttons[5] = {};
  HFONT font = nullptr;
  UINT dpi = 96;

  std::wstring qvpmPath;
  std::wstring iniPath;
  std::wstring benchLog;  // timings are written here when given (--bench-log <file>)
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  bool firstRowsLogged = false;
  std::chrono::steady_clock::time_point keyAt;  // when the last key came from the queue
  // When the key that changed the filter's text came; cleared once the list shows it.
  std::optional<std::chrono::steady_clock::time_point> editedAt;

  Session session;
  View view;
  RowFilter rowFilter;
  bool filterPending = false;    // the filter's text changed and the list does not show it yet
  std::vector<int> shown;        // rows of the model in the list, in order
  std::set<std::string> marked;  // ids marked with Space
  std::string output;            // the running qvpm's output so far
  std::vector<std::wstring> history;
};

// window_win32.cpp
bool CreateMainWindow(App& app, int show);
void Layout(App& app);
void SetFonts(App& app);

// view_win32.cpp
std::wstring FilterText(const App& app);
// A filter's change redraws the lines that show another row; a rebuilt model, whose
// rows may say other things under the same index, redraws every line.
// The selection follows its packages to their new lines; `kept` gives them when the
// model under the old lines is already rebuilt (else they are read from the list).
enum class Redraw { changedLines, everyLine };
void ApplyFilter(App& app, Redraw redraw = Redraw::changedLines, const ChosenPackages* kept = nullptr);
// The packages on the list's selected and focused lines.
ChosenPackages ChosenInList(const App& app);
void FillCategories(App& app);
void ShowDetailsText(App& app);
void GetRowText(App& app, int item, int column, wchar_t* buffer, int size);
std::vector<std::string> ChosenIds(const App& app);
int FocusedRow(const App& app);
void ToggleMark(App& app);

// commands_win32.cpp
void RunNext(App& app);
void OnOutput(App& app, std::string* piece);
void OnDone(App& app, DWORD status);
void InstallChosen(App& app);
void RemoveChosen(App& app);
void UpdateAll(App& app);
void Refresh(App& app);
void ShowDetails(App& app);
void SetStatus(App& app, const std::string& line, bool toLog);
void AppendLog(App& app, const std::string& text);
bool ConfirmClose(App& app);
void BenchMark(App& app, const char* what, double ms);

// settings_win32.cpp
void LoadSettings(App& app, RECT& bounds, bool& maximized);
void SaveSettings(App& app);
void RememberFilter(App& app);

}  // namespace qvgui
