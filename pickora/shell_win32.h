// The chooser's Windows side: the owner window, the menu, the dialogs, files and processes.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "pickora/chooser.h"
#include "pickora/config_dialog_model.h"

namespace pickora {

// What the dialogs need to know about the running chooser.
struct ShellContext {
  HINSTANCE instance = nullptr;
  HWND owner = nullptr;      // the invisible owner window
  std::u16string ownFolder;  // ends with a backslash; also the current directory
};

// The FileDescription of the file's version resource, if any.
std::optional<std::u16string> DescribeFileWin32(const std::u16string& path);

// The pop-up menu of the type's programs at the mouse; the chosen command or 0.
unsigned ShowProgramMenu(HWND owner, const std::vector<MenuEntry>& entries);

// The Configuration dialog (resource 130); true when it ended with OK.
bool RunConfigurationDialog(const ShellContext& context, ChooserConfig& config, Selection& selection);

// The Add Item dialog (resource 131) over `parent`; `program` is used in edit mode.
void RunAddItemDialog(const ShellContext& context, HWND parent, ChooserConfig& config, AddItemMode mode,
                      std::size_t program);

// Dialog helpers shared by both dialogs.
void CenterOnDesktop(HWND dialog);
// A box's text as read into a 512-character buffer (at most 511 characters).
std::u16string ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, const std::u16string& text);

class Win32Shell : public ChooserShell {
 public:
  explicit Win32Shell(ShellContext context) : context_(std::move(context)) {}

  ConfigFileRead readConfigFile() override;
  bool writeConfigFile(const std::string& bytes) override;
  void showError(const std::u16string& text) override;
  void printLine(const std::string& text) override;
  std::optional<std::u16string> describeFile(const std::u16string& path) override;
  bool isExistingFile(const std::u16string& path) override;
  std::optional<FileHead> readFileHead(const std::u16string& path) override;
  void launch(const std::u16string& program, const std::u16string& file) override;
  unsigned showMenu(const std::vector<MenuEntry>& entries) override;
  bool configure(ChooserConfig& config, Selection& selection) override;

 private:
  ShellContext context_;
};

}  // namespace pickora
