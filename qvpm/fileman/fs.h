// The file-system calls of the package, with UTF-8 paths on every platform.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "qvpm/fileman/stream.h"

namespace fileman {

// A UTF-8 path as the platform's path type, and back.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// Opens a file with an fopen mode ("rb", "wb"); "wb" creates with mode 0666
// (less the umask) or truncates. Error "open <path>: <reason>".
u::Error OpenFile(const std::string& path, const char* mode, std::FILE*& file);

// Renames `from` to `to` in one step, replacing a file at `to` (both in one
// folder tree of one volume). Error "rename <from>: <reason>".
u::Error MoveReplacing(const std::string& from, const std::string& to);

// Makes a new folder in `parent` named `prefix` and a random part, readable
// only by the user (natively mode 0700; on Windows the user's temporary folder
// gives its own access rights), never an existing folder or link.
u::Error MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string& made);

// Closes the file once (null afterwards); error "close: <reason>".
u::Error CloseFile(std::FILE*& file);

// A reader over an open file that it owns and closes.
class FileReader : public ReadCloser {
 public:
  explicit FileReader(std::FILE* file) : file_(file) {}
  ~FileReader() override;
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override;
  u::Error close() override;

 private:
  std::FILE* file_;
};

// A writer over an open file that it owns; close() reports the close error.
class FileWriter : public Writer {
 public:
  explicit FileWriter(std::FILE* file) : file_(file) {}
  ~FileWriter() override;
  u::Error write(const char* data, std::size_t size) override;
  u::Error close();

 private:
  std::FILE* file_;
};

}  // namespace fileman
