// What the programs rely on the host file manager Varnix to offer: its window,
// its messages, its copy-data requests, its files and environment variables.
// Pure constants, usable from portable code.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The main window: one top-level window of this class per host process.
inline constexpr char16_t kMainWindowClass[] = u"TVARNIX";

// Command message (WM_USER + 51): wparam a command number, lparam a parameter.
inline constexpr unsigned kCommandMessage = 0x0400 + 51;
static_assert(kCommandMessage == 1075);

// Copy-data requests (WM_COPYDATA dwData tags).
// "EM": a command name, optionally a blank and a parameter; 8-bit text, or UTF-8
// with byte-order mark from host version 8.5.2 on.
inline constexpr std::uintptr_t kCopyDataCommand = 0x4D45;  // 'E','M'
// "CD": the two panels' folders separated by a carriage return, then flags.
inline constexpr std::uintptr_t kCopyDataChangeDir = 0x4443;  // 'C','D'

// First host version whose "EM" data is UTF-8 with a byte-order mark.
inline constexpr int kUtf8CommandVersion[3] = {8, 5, 2};

// Named commands sent after plug-in lists and button bars change.
inline constexpr char kCmUnloadPlugins[] = "cm_UnloadPlugins";
inline constexpr char kCmConfigSaveSettings[] = "cm_ConfigSaveSettings";
inline constexpr char kCmReloadBarIcons[] = "cm_ReloadBarIcons";

// Command 519 opens a dialog of this class, which is then answered.
inline constexpr unsigned kCustomColorsCommand = 519;
inline constexpr char16_t kCustomColorsDialogClass[] = u"TDlgCustomColors";

// Environment variables set in the host and in the processes it starts.
inline constexpr char kEnvPath[] = "VARNIX_PATH";  // the host's directory
inline constexpr char kEnvIni[] = "VARNIX_INI";    // its main configuration file

// A host started with this on its command line is a subprocess of another.
inline constexpr char16_t kSubprocessMarker[] = u"/S=";

// Files of the host.
inline constexpr char kIncludeFile[] = "VARNIX.INC";  // lines name=number;comment
inline constexpr char kMainIni[] = "vxmain.ini";
inline constexpr char kUserAssocFile[] = "user\\user_assoc.ini";
inline constexpr char kUserAssocSection[] = "Associations";
inline constexpr char kBarSection[] = "Buttonbar";

// Section "Configuration" of vxmain.ini and its keys.
inline constexpr char kConfigSection[] = "Configuration";
inline constexpr char kKeyAlternateUserIni[] = "AlternateUserIni";
inline constexpr char kKeyRedirectSection[] = "RedirectSection";
inline constexpr char kKeyLanguageIni[] = "LanguageIni";

// The two exports through which the host loads a content plug-in.
inline constexpr char kContentGetSupportedField[] = "ContentGetSupportedField";
inline constexpr char kContentGetValue[] = "ContentGetValue";

// One of the 8-bit facts above as UTF-16 text, for the programs that work in UTF-16
// (every fact here is ASCII).
inline std::u16string Utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace host
