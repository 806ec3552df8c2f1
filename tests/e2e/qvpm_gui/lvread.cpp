// Reads the package window of qvpm-gui as automation would and prints it as one JSON
// object: the list view's rows (through LVM_GETITEMTEXTW in the window's own process
// memory), the focused and selected rows, the categories, the filter, the details,
// the log and the status bar, and where the categories' lines are on the screen. usage: lvread  (exit 1 when no window
// is there)
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The window's control ids (qvpm-gui/app_win32.h).
constexpr int kFilterId = 100, kCategoriesId = 101, kListId = 102, kDetailsId = 103, kLogId = 104, kStatusId = 105;

std::string utf8(const std::wstring& text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::string json(const std::wstring& text) {
  std::string out = "\"";
  for (char c : utf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::wstring windowText(HWND window) {
  wchar_t buffer[65536] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, 65536, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, nullptr);
  return buffer;
}

// One cell, read through a buffer in the list's process.
class RemoteCell {
 public:
  explicit RemoteCell(HWND list) {
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_ != nullptr) {
      memory_ = static_cast<char*>(VirtualAllocEx(process_, nullptr, 8192, MEM_COMMIT, PAGE_READWRITE));
    }
  }
  ~RemoteCell() {
    if (memory_ != nullptr) {
      VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
    }
    if (process_ != nullptr) {
      CloseHandle(process_);
    }
  }
  // The height of a row in pixels (LVM_GETITEMRECT), 0 without rows.
  int RowHeight(HWND list) {
    RECT bounds{LVIR_BOUNDS, 0, 0, 0};
    if (memory_ == nullptr || SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 0) {
      return 0;
    }
    WriteProcessMemory(process_, memory_, &bounds, sizeof bounds, nullptr);
    DWORD_PTR ok = 0;
    SendMessageTimeoutW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(memory_), SMTO_ABORTIFHUNG, 5000, &ok);
    ReadProcessMemory(process_, memory_, &bounds, sizeof bounds, nullptr);
    return ok ? static_cast<int>(bounds.bottom - bounds.top) : 0;
  }
  std::wstring Text(HWND list, int item, int column) {
    if (memory_ == nullptr) {
      return L"";
    }
    LVITEMW cell{};
    cell.iSubItem = column;
    cell.cchTextMax = 1024;
    cell.pszText = reinterpret_cast<LPWSTR>(memory_ + 1024);
    WriteProcessMemory(process_, memory_, &cell, sizeof cell, nullptr);
    DWORD_PTR length = 0;
    SendMessageTimeoutW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(memory_), SMTO_ABORTIFHUNG, 5000,
                        &length);
    std::wstring text(1024, L'\0');
    ReadProcessMemory(process_, memory_ + 1024, text.data(), 2048, nullptr);
    text.resize(wcsnlen(text.c_str(), 1024));
    return text;
  }

 private:
  HANDLE process_ = nullptr;
  char* memory_ = nullptr;
};

std::string rows(HWND list) {
  RemoteCell cell(list);
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  std::string out = "[";
  for (int item = 0; item < count && item < 500; ++item) {
    out += item ? ",[" : "[";
    for (int column = 0; column < 5; ++column) {
      out += (column ? "," : "") + json(cell.Text(list, item, column));
    }
    out += "]";
  }
  return out + "]";
}

std::string categories(HWND box) {
  const int count = static_cast<int>(SendMessageW(box, LB_GETCOUNT, 0, 0));
  std::string out = "[";
  for (int i = 0; i < count && i < 200; ++i) {
    wchar_t buffer[1024] = {};
    if (SendMessageW(box, LB_GETTEXTLEN, i, 0) < 1024) {
      SendMessageW(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
    }
    out += (i ? "," : "") + json(buffer);
  }
  return out + "]";
}

// The screen points at the middle of each category's line in view, for a click there.
std::string categoryPoints(HWND box) {
  const int count = static_cast<int>(SendMessageW(box, LB_GETCOUNT, 0, 0));
  const int top = static_cast<int>(SendMessageW(box, LB_GETTOPINDEX, 0, 0));
  const int height = static_cast<int>(SendMessageW(box, LB_GETITEMHEIGHT, 0, 0));
  RECT client{};
  GetClientRect(box, &client);
  std::string out = "[";
  for (int i = 0; i < count && i < 200; ++i) {
    POINT at{client.right / 2, (i - top) * height + height / 2};
    ClientToScreen(box, &at);
    out += (i ? ",[" : "[") + std::to_string(at.x) + "," + std::to_string(at.y) + "]";
  }
  return out + "]";
}

}  // namespace

int main() {
  HWND window = FindWindowW(L"QvpmGuiWindow", nullptr);
  if (window == nullptr) {
    std::puts("{\"found\": false}");
    return 1;
  }
  HWND list = GetDlgItem(window, kListId);
  HWND focus = nullptr;
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui)) {
    focus = gui.hwndFocus;
  }
  const int focused = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
  std::string selected = "[";
  for (int item = -1; (item = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, item, LVNI_SELECTED))) >= 0;) {
    selected += (selected.size() > 1 ? "," : "") + std::to_string(item);
  }
  selected += "]";
  const int rowHeight = RemoteCell(list).RowHeight(list);
  const std::string out = "{\"found\": true, \"row_height\": " + std::to_string(rowHeight) +
                          ", \"rows\": " + rows(list) + ", \"focused\": " + std::to_string(focused) +
                          ", \"selected\": " + selected +
                          ", \"list_has_focus\": " + (focus == list ? "true" : "false") +
                          ", \"categories\": " + categories(GetDlgItem(window, kCategoriesId)) +
                          ", \"category_points\": " + categoryPoints(GetDlgItem(window, kCategoriesId)) +
                          ", \"filter\": " + json(windowText(GetDlgItem(window, kFilterId))) +
                          ", \"details\": " + json(windowText(GetDlgItem(window, kDetailsId))) +
                          ", \"log\": " + json(windowText(GetDlgItem(window, kLogId))) +
                          ", \"status\": " + json(windowText(GetDlgItem(window, kStatusId))) + "}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
