// A ChooserShell that records what the chooser asks of Windows and answers from a script.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pickora/chooser.h"
#include "pickora/config_file.h"

namespace pickora_test {

using namespace pickora;

struct FakeShell : ChooserShell {
  ConfigFileRead file;
  std::vector<std::string> writes;
  bool writeWorks = true;
  std::vector<std::u16string> errors;
  std::vector<std::string> printed;
  std::map<std::u16string, FileHead> files;  // existing files by path
  std::vector<std::pair<std::u16string, std::u16string>> launches;
  std::vector<std::vector<MenuEntry>> menus;
  unsigned menuAnswer = 0;
  std::vector<Selection> dialogs;  // the selection each dialog opened with
  // By default the dialog changes nothing and returns false. A replacement can edit the
  // configuration and selection through its references.
  std::function<bool(ChooserConfig&, Selection&)> dialog = [](ChooserConfig&, Selection&) { return false; };

  void setConfig(const ChooserConfig& config) { file = {ConfigFileRead::Status::Read, SaveConfig(config).bytes}; }
  ChooserConfig saved() const { return *LoadConfig(writes.back()); }

  ConfigFileRead readConfigFile() override { return file; }
  bool writeConfigFile(const std::string& bytes) override {
    if (writeWorks) {
      writes.push_back(bytes);
    }
    return writeWorks;
  }
  void showError(const std::u16string& text) override { errors.push_back(text); }
  void printLine(const std::string& text) override { printed.push_back(text); }
  std::optional<std::u16string> describeFile(const std::u16string&) override { return std::nullopt; }
  bool isExistingFile(const std::u16string& path) override { return files.count(path) > 0; }
  std::optional<FileHead> readFileHead(const std::u16string& path) override {
    // Existence and contents come from the same map, so they cannot disagree. Paths must match
    // exactly, including case.
    auto found = files.find(path);
    return found == files.end() ? std::nullopt : std::optional<FileHead>(found->second);
  }
  void launch(const std::u16string& program, const std::u16string& file) override {
    launches.emplace_back(program, file);
  }
  unsigned showMenu(const std::vector<MenuEntry>& entries) override {
    menus.push_back(entries);
    return menuAnswer;
  }
  bool configure(ChooserConfig& config, Selection& selection) override {
    // Copied before the dialog runs, because the dialog may change the selection.
    dialogs.push_back(selection);
    return dialog(config, selection);
  }
};

}  // namespace pickora_test
