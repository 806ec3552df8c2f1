/*
 * Looks through the top-level windows of chosen processes for the first one that fits a filter,
 * then takes a snapshot of its controls. MatchingProcesses supplies the process ids, FindBox
 * passes them to the EnumWindows callback inside a Search, and ReadControls fills the list through
 * a second callback. Text is read with messages that have a time limit, so a hung program cannot
 * block the scan for good.
 */
#include "tools/boxwatch/box_scan.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>

#include "common/win32/wide.h"

namespace boxwatch {

namespace {

constexpr UINT kTextTimeoutMs = 1000;
constexpr std::size_t kMaxTextLength = 65536;

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  const int n = GetClassNameW(window, name, 256);
  return std::wstring(name, n > 0 ? n : 0);
}

// Compares character by character after lowering each, so texts of different length are never
// equal.
bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) {
      return false;
    }
  }
  return true;
}

std::wstring_view FileNameOf(std::wstring_view path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

struct Search {
  const std::set<DWORD>* pids;
  const WindowFilter* filter;
  Box found;
};

// The order puts the cheap tests first: WindowText sends messages to the other program and may
// wait up to a second for each, so it runs last and only when a title is asked for.
bool Matches(HWND window, const Search& search) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (search.pids->count(pid) == 0 || !IsWindowVisible(window)) {
    return false;
  }
  if (search.filter->className != L"*" && ClassOf(window) != search.filter->className) {
    return false;
  }
  return search.filter->title.empty() || WindowText(window).find(search.filter->title) != std::wstring::npos;
}

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<Search*>(param);
  if (!Matches(window, search)) {
    return TRUE;
  }
  search.found.hwnd = window;
  GetWindowThreadProcessId(window, &search.found.pid);
  // FALSE ends the enumeration at the first match. EnumWindows then returns FALSE as well, so
  // FindBox goes by found.hwnd and not by that result.
  return FALSE;
}

BOOL CALLBACK VisitChild(HWND window, LPARAM param) {
  auto& controls = *reinterpret_cast<std::vector<Control>*>(param);
  Control control;
  control.hwnd = window;
  control.id = GetDlgCtrlID(window);
  control.className = ClassOf(window);
  control.text = WindowText(window);
  control.style = GetWindowLongW(window, GWL_STYLE);
  control.visible = IsWindowVisible(window) != 0;
  control.enabled = IsWindowEnabled(window) != 0;
  controls.push_back(std::move(control));
  return TRUE;
}

}  // namespace

bool Control::isButton() const { return SameTextIgnoringCase(className, L"Button"); }

bool Control::isPushButton() const {
  // The button type sits in the low bits beside unrelated style flags, so it is masked out first:
  // 0x50010001 gives 1, BS_DEFPUSHBUTTON.
  const LONG type = style & BS_TYPEMASK;
  return isButton() && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

bool Control::isTextLabel() const {
  return SameTextIgnoringCase(className, L"Static") && (style & SS_TYPEMASK) != SS_ICON &&
         (style & SS_TYPEMASK) != SS_BITMAP && !text.empty();
}

std::set<DWORD> MatchingProcesses(const ProcessFilter& filter) {
  std::set<DWORD> pids;
  // A given id is taken as it is, without a look at whether the process runs, and exeName is then
  // ignored.
  if (filter.pid != 0) {
    pids.insert(filter.pid);
    return pids;
  }
  win32::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    return pids;
  }
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (SameTextIgnoringCase(FileNameOf(entry.szExeFile), FileNameOf(filter.exeName))) {
      pids.insert(entry.th32ProcessID);
    }
  }
  return pids;
}

Box FindBox(const std::set<DWORD>& pids, const WindowFilter& filter) {
  Search search{&pids, &filter, {}};
  if (!pids.empty()) {
    EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&search));
  }
  if (search.found.hwnd != nullptr) {
    search.found.className = ClassOf(search.found.hwnd);
    search.found.caption = WindowText(search.found.hwnd);
    ReadControls(search.found);
  }
  return search.found;
}

// Asks for the length, then for the text. A length of 5 needs a buffer of 6, since WM_GETTEXT
// counts the closing null in the buffer size but not in its result. The text may change between
// the two messages, so the final size is the smaller of both counts. A timeout gives an empty
// string.
std::wstring WindowText(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &length)) {
    return {};
  }
  length = std::min<DWORD_PTR>(length, kMaxTextLength);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                      kTextTimeoutMs, &copied);
  text.resize(std::min<DWORD_PTR>(copied, length));
  return text;
}

void ReadControls(Box& box) {
  // VisitChild only appends, so a second read would otherwise list the controls twice.
  box.controls.clear();
  EnumChildWindows(box.hwnd, VisitChild, reinterpret_cast<LPARAM>(&box.controls));
}

std::wstring NormalizeLabel(const std::wstring& label) {
  std::wstring out;
  for (const wchar_t ch : label) {
    if (ch != L'&') {
      out += static_cast<wchar_t>(std::towlower(ch));
    }
  }
  const auto first = out.find_first_not_of(L" \t");
  const auto last = out.find_last_not_of(L" \t");
  // A label with nothing but blanks must be caught here, as substr throws when it starts at npos.
  // " &Yes " becomes "yes".
  return first == std::wstring::npos ? std::wstring{} : out.substr(first, last - first + 1);
}

}  // namespace boxwatch
