#include <windows.h>

#include <cstdio>
#include <vector>

#include "keyloom/query.h"
#include "keyloom/usage.h"

namespace keyloom {
namespace {

// Handed to the profile API as the default, so getting it back means that the section or key was
// not found.
constexpr char kDefaultText[] = "Value not found!!!xyzzy";

// `format` must hold exactly one %lld; a line longer than 63 characters is cut.
std::string Format(const char* format, long long value) {
  char line[64];
  std::snprintf(line, sizeof line, format, value);
  return line;
}

// Replaces the name by its full path (relative names against the current directory);
// a path that does not fit the 261-byte buffer leaves the name as it was.
std::string FullPath(const std::string& name, bool diagnostics, std::string& out) {
  char full[kFileNameSize] = {};
  DWORD length = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  // Read straight after the call, before string work can change it.
  DWORD error = GetLastError();
  std::string result = (length > 0 && length < sizeof full) ? std::string(full) : name;
  if (diagnostics) {
    out += Format("sizeof(FileName): [%lld]\n", kFileNameSize);
    out += Format("GetFullPathName: [%lld]\n", length);
    out += Format("GetLastError: [%lld]\n", error);
    out += "FileName: [" + result + "]\n";
  }
  return result;
}

// 0 when the path names an existing file; otherwise the error code to exit with.
DWORD LookUpFile(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error != 0 ? error : ERROR_FILE_NOT_FOUND;
  }
  // The search was needed only for the attributes, so its handle is closed at once. A directory
  // counts as a missing file.
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_FILE_NOT_FOUND : 0;
}

// Prints every zero-terminated string of the answer up to the first empty one.
void PrintStrings(const std::vector<char>& buffer, DWORD length, std::string& out) {
  std::size_t pos = 0;
  while (pos < length && buffer[pos] != '\0') {
    std::string item(&buffer[pos]);
    out += item + "\n";
    pos += item.size() + 1;
  }
}

}  // namespace

int RunQuery(const Arguments& args, const std::string& program, std::string& out) {
  if (args.helpAsked) {
    out += UsageText(program);
    return kExitHelp;
  }
  if (args.fileName.empty()) {
    out += UsageText(program);
    return kExitNoFileName;
  }
  std::string path = FullPath(args.fileName, args.diagnostics, out);
  if (DWORD error = LookUpFile(path)) {
    out += "File Not Found: " + path + "\n";
    return static_cast<int>(error);
  }
  const char* section = args.section.empty() ? nullptr : args.section.c_str();
  const char* key = (section == nullptr || args.key.empty()) ? nullptr : args.key.c_str();
  std::vector<char> buffer(kResultSize, '\0');
  DWORD length = GetPrivateProfileStringA(section, key, kDefaultText, buffer.data(), static_cast<DWORD>(buffer.size()),
                                          path.c_str());
  if (args.diagnostics) {
    DWORD error = GetLastError();
    out += Format("GetPrivateProfileString: [%lld]\n", length);
    out += Format("GetLastError: [%lld]\n", error);
    out += Format("sizeof(KeyData): [%lld]\n", kResultSize);
    out += Format("BufferSize: [%lld]\n", kResultSize);
  }
  if (length == kResultSize - 1 || length == kResultSize - 2) {
    out += "More data is available than the memory buffer had allocated.\n";
    return kExitMoreData;
  }
  if (length == 0 || std::string(buffer.data()) == kDefaultText) {
    out += "The data requested was not found.\n";
    return kExitNotFound;
  }
  PrintStrings(buffer, length, out);
  return kExitSuccess;
}

}  // namespace keyloom
