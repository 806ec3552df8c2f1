/*
 * Carries out one command per process: register a program, unregister one, open a file, or show
 * the configuration dialog. The configuration is loaded first and then shared, with the dialog's
 * selection, by the steps of the run; changes stay in memory until save() writes them. Opening a
 * file looks up its type, and an unknown type leads through the dialog before the lookup is tried
 * again. A known type starts its default program or offers a menu.
 */
#include "pickora/chooser.h"

#include "pickora/config_file.h"
#include "pickora/display.h"
#include "pickora/file_type.h"
#include "pickora/registration.h"

namespace pickora {
namespace {

class Run {
 public:
  explicit Run(ChooserShell& shell) : shell_(shell) {}

  // False when the file exists but cannot be read (then the run must end).
  bool load() {
    ConfigFileRead file = shell_.readConfigFile();
    // A first run has no file yet: it goes on with an empty configuration.
    if (file.status == ConfigFileRead::Status::Missing) {
      return true;
    }
    auto loaded = file.status == ConfigFileRead::Status::Read ? LoadConfig(file.bytes) : std::nullopt;
    // An unreadable file and one that LoadConfig rejects end alike. Stopping here keeps a later
    // save from replacing that file with an empty configuration.
    if (!loaded) {
      shell_.showError(u"Error while config loading");
      return false;
    }
    config_ = std::move(*loaded);
    return true;
  }

  // A configuration the format cannot hold is refused whole: nothing is written.
  void save() {
    SaveResult result = SaveConfig(config_);
    if (result.tooMany) {
      shell_.showError(u"Too many programs or file types to be saved");
    } else if (!result.tooLong.empty()) {
      shell_.showError(TooLongMessage(result.tooLong));
    } else if (!shell_.writeConfigFile(result.bytes)) {
      shell_.showError(u"Fail saving config");
    }
  }

  int add(const std::vector<std::u16string>& args) {
    // The command word counts too: "/add", the type list and the program make three.
    if (args.size() < 3) {
      shell_.printLine("Usage:");
      shell_.printLine("  pickora /add ext[,ext...] program   register a program for file types");
      shell_.printLine("  pickora /del program                unregister a program");
      return kExitOk;
    }
    auto keys = SplitKeys(args[1]);
    if (!keys) {
      shell_.printLine("pickora: the type list must not begin with a comma; nothing changed");
      return kExitOk;
    }
    RegisterProgram(config_, *keys, args[2], describe());
    save();
    return kExitOk;
  }

  int del(const std::vector<std::u16string>& args) {
    if (args.size() >= 2) {
      UnregisterProgram(config_, args[1]);
    }
    save();
    return kExitOk;
  }

  int configure() {
    if (shell_.configure(config_, selection_)) {
      save();
    }
    return kExitOk;
  }

  int open(std::u16string file) {
    std::u16string key = TakeTypeKey(file);
    // Each pass either ends the run or follows a dialog the user confirmed.
    for (;;) {
      int type = FindType(config_, key);
      if (type >= 0) {
        return openWithType(static_cast<std::size_t>(type), file);
      }
      auto head = shell_.readFileHead(file);
      if (!head) {
        return kExitFailed;
      }
      bool text = LooksLikeText(head->size, head->bytes);
      // A text file of unknown type borrows the shared text entry if there is one. The next pass
      // then finds that key and opens the file without a dialog.
      if (text && FindType(config_, kTextFileKey) >= 0) {
        key = kTextFileKey;
        continue;
      }
      if (text) {
        key = kTextFileKey;
      }
      // The type is added before the dialog so that it can be shown selected. On Cancel the run
      // returns without saving, so the addition is dropped. After OK the key is looked up again;
      // if the user removed the type meanwhile, the dialog comes back.
      selection_.type = static_cast<int>(FindOrAddType(config_, key));
      if (!shell_.configure(config_, selection_)) {
        return kExitOk;
      }
      save();
    }
  }

 private:
  // The callback captures `this`, so it must not be kept beyond this Run.
  DescribeFile describe() {
    return [this](const std::u16string& path) { return shell_.describeFile(path); };
  }

  int openWithType(std::size_t typeIndex, const std::u16string& file) {
    const TypeEntry& type = config_.types[typeIndex];
    // Guards the index below: kNoDefault (-1) fails the test and leads straight to the menu.
    if (IsProgram(config_, type.defaultProgram)) {
      const std::u16string& program = config_.programs[static_cast<std::size_t>(type.defaultProgram)].path;
      if (shell_.isExistingFile(program)) {
        shell_.launch(program, file);
        return kExitOk;
      }
      // No return here: after the message the user can still pick another program from the menu.
      shell_.showError(u"Associated application not found");
    }
    std::vector<MenuEntry> entries;
    for (std::uint16_t program : type.programs) {
      ProgramEntry& entry = config_.programs[program];
      // One entry per linked program, in list order, so the chosen row indexes `entries` directly.
      entries.push_back({CutText(DisplayLabel(entry, describe()), kMaxLineChars), entry.path});
    }
    MenuChoice choice = MenuChoiceOfCommand(shell_.showMenu(entries), entries.size());
    if (choice.kind == MenuChoice::Kind::Program) {
      shell_.launch(entries[choice.row].programPath, file);
    } else if (choice.kind == MenuChoice::Kind::Configure) {
      // Opens the dialog on this file's type. The run ends afterwards without launching the file.
      selection_.type = static_cast<int>(typeIndex);
      configure();
    }
    return kExitOk;
  }

  ChooserShell& shell_;
  ChooserConfig config_;
  Selection selection_;
};

}  // namespace

int RunChooser(const std::vector<std::u16string>& args, ChooserShell& shell) {
  Run run(shell);
  if (!run.load()) {
    return kExitFailed;
  }
  // The commands are tested before the argument count, so a lone "/add" prints the usage instead
  // of being opened as a file. No arguments, or several without a command, lead to the dialog.
  if (!args.empty() && args[0] == u"/add") {
    return run.add(args);
  }
  if (!args.empty() && args[0] == u"/del") {
    return run.del(args);
  }
  if (args.size() == 1) {
    return run.open(args[0]);
  }
  return run.configure();
}

}  // namespace pickora
