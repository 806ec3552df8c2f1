// Test program: appends the command line it received and its current directory, as
// two UTF-8 lines, to the file named by the environment variable QV_RECORD_FILE
// (default: recorded.txt beside the program). It shows nothing.
#include <windows.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring RecordFile() {
  wchar_t buffer[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"QV_RECORD_FILE", buffer, MAX_PATH) > 0) {
    return buffer;
  }
  GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path = buffer;
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"recorded.txt";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t directory[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, directory);
  std::string record = Utf8(GetCommandLineW()) + "\n" + Utf8(directory) + "\n";
  HANDLE file = CreateFileW(RecordFile().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return 1;
  }
  DWORD written = 0;
  WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
