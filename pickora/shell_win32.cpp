/*
 * Carries out the chooser's requests with Win32 calls and reports back in plain values. The
 * configuration and the head of a chosen file go through one open helper and one chunked reader.
 * The menu, the dialog and the version lookup are handed to free functions, with context_
 * supplying the owner window. A failed file call becomes a status, false or nullopt rather than an
 * exception.
 */
#include "pickora/shell_win32.h"

#include "common/win32/wide.h"
#include "pickora/config_file.h"
#include "pickora/file_type.h"
#include "pickora/launch_line.h"

namespace pickora {
namespace {

using win32::AsWide;
using win32::UniqueHandle;

// Sharing both reading and writing lets the open succeed while another process has the file open
// for writing. The handle may be empty, so callers test it.
UniqueHandle OpenForReading(const std::u16string& path) {
  return UniqueHandle(CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Reads up to `limit` bytes; false on a read error.
bool ReadBytes(HANDLE file, std::size_t limit, std::string& out) {
  char chunk[65536];
  while (out.size() < limit) {
    // The last request is cut to what is left of the limit: with a limit of 100000 a full first
    // read of 65536 leaves at most 34464 to ask for, so `out` never grows past the limit.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof chunk, limit - out.size()));
    DWORD got = 0;
    if (!ReadFile(file, chunk, want, &got, nullptr)) {
      return false;
    }
    // A successful read of zero bytes is the end of the file, so a file shorter than the limit
    // still gives true.
    if (got == 0) {
      break;
    }
    out.append(chunk, got);
  }
  return true;
}

}  // namespace

ConfigFileRead Win32Shell::readConfigFile() {
  UniqueHandle file = OpenForReading(kConfigFileName);
  if (!file) {
    // Read at once, before another API call can overwrite it. A missing file or folder is told
    // apart from other errors, such as denied access.
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return {missing ? ConfigFileRead::Status::Missing : ConfigFileRead::Status::Failed, {}};
  }
  LARGE_INTEGER size;
  ConfigFileRead result{ConfigFileRead::Status::Read, {}};
  if (!GetFileSizeEx(file.get(), &size) ||
      !ReadBytes(file.get(), static_cast<std::size_t>(size.QuadPart), result.bytes)) {
    result.status = ConfigFileRead::Status::Failed;
  }
  return result;
}

// Written to a temporary file beside the configuration and renamed over it, so that a
// failed write leaves the old configuration whole.
bool Win32Shell::writeConfigFile(const std::string& bytes) {
  const std::u16string temporary = std::u16string(kConfigFileName) + u".new";
  {
    // The block ends the handle's life before the rename: a file opened with share mode 0 cannot
    // be moved while it is still open.
    UniqueHandle file(
        CreateFileW(AsWide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // A short write counts as a failure too, and the flush puts the data on disk before the new
    // file takes the old one's name.
    if (!file || !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !FlushFileBuffers(file.get())) {
      DeleteFileW(AsWide(temporary));
      return false;
    }
  }
  if (!MoveFileExW(AsWide(temporary), AsWide(std::u16string(kConfigFileName)), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(AsWide(temporary));
    return false;
  }
  return true;
}

void Win32Shell::showError(const std::u16string& text) {
  MessageBoxW(context_.owner, AsWide(text), L"Error", MB_OK | MB_ICONERROR);
}

void Win32Shell::printLine(const std::string& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    // A windowed program started from a console writes to that console.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
      return;
    }
    // Asked again, because the handle fetched before the console was attached was unusable.
    out = GetStdHandle(STD_OUTPUT_HANDLE);
  }
  std::string line = text + "\r\n";
  DWORD written = 0;
  WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::optional<std::u16string> Win32Shell::describeFile(const std::u16string& path) { return DescribeFileWin32(path); }

bool Win32Shell::isExistingFile(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(AsWide(path));
  // Folders have attributes as well, so the directory bit has to be ruled out.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<FileHead> Win32Shell::readFileHead(const std::u16string& path) {
  UniqueHandle file = OpenForReading(path);
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size)) {
    return std::nullopt;
  }
  // The size is that of the whole file, while the bytes stop at kContentCheckBytes.
  FileHead head{static_cast<std::uint64_t>(size.QuadPart), {}};
  if (!ReadBytes(file.get(), kContentCheckBytes, head.bytes)) {
    return std::nullopt;
  }
  return head;
}

void Win32Shell::launch(const std::u16string& program, const std::u16string& file) {
  // CreateProcessW may write into its command line, so it gets a modifiable copy.
  std::wstring commandLine(AsWide(LaunchCommandLine(program, file)));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(AsWide(program), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process)) {
    // Closing the handles does not end the started program; it only gives up this process's
    // references to it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

unsigned Win32Shell::showMenu(const std::vector<MenuEntry>& entries) {
  return ShowProgramMenu(context_.owner, entries);
}

bool Win32Shell::configure(ChooserConfig& config, Selection& selection) {
  return RunConfigurationDialog(context_, config, selection);
}

}  // namespace pickora
