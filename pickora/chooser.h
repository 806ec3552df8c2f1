// One run of the chooser: load the configuration, act on the command line, save when
// the action changed something on purpose. Windows, files and processes are reached
// only through ChooserShell, so the whole flow runs on fakes in tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pickora/config.h"

namespace pickora {

// Selection of the configuration dialog; -1 for none. Kept for the whole run.
struct Selection {
  int type = -1;
  int association = -1;
  int program = -1;
};

struct MenuEntry {
  std::u16string label;
  std::u16string programPath;  // for the entry's icon
};

struct FileHead {
  std::uint64_t size = 0;
  std::string bytes;  // up to the first 255 bytes
};

struct ConfigFileRead {
  enum class Status { Missing, Read, Failed } status = Status::Missing;
  std::string bytes;
};

class ChooserShell {
 public:
  virtual ~ChooserShell() = default;
  // The configuration file beside the program.
  virtual ConfigFileRead readConfigFile() = 0;
  virtual bool writeConfigFile(const std::string& bytes) = 0;
  // A message box titled "Error" with an OK button.
  virtual void showError(const std::u16string& text) = 0;
  // A line on standard output.
  virtual void printLine(const std::string& text) = 0;
  virtual std::optional<std::u16string> describeFile(const std::u16string& path) = 0;
  // True when the path names an existing file that is not a folder.
  virtual bool isExistingFile(const std::u16string& path) = 0;
  // Size and first bytes; nothing when the file cannot be opened or sized.
  virtual std::optional<FileHead> readFileHead(const std::u16string& path) = 0;
  // Starts the program with the file, without waiting and without reporting failure.
  virtual void launch(const std::u16string& program, const std::u16string& file) = 0;
  // The pop-up menu at the mouse; the chosen command number, 0 when dismissed.
  virtual unsigned showMenu(const std::vector<MenuEntry>& entries) = 0;
  // The configuration dialog over `config`; true when it ended with OK.
  virtual bool configure(ChooserConfig& config, Selection& selection) = 0;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;

// The arguments after the program's own name. Returns the exit code.
int RunChooser(const std::vector<std::u16string>& args, ChooserShell& shell);

}  // namespace pickora
