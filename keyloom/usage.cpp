/*
 * Builds the help text line by line, putting in the program name as typed, the version and the
 * exit codes.
 */
#include "keyloom/usage.h"

#include "keyloom_version.h"

namespace keyloom {

std::string UsageText(const std::string& program) {
  const std::string& p = program;
  std::string t;
  t += "\n";
  // The version macro must be a string literal, since it is joined with its neighbours at compile
  // time.
  t += "Keyloom [Version " KEYLOOM_VERSION "]\n";
  t += "\n";
  t += "Queries sections and keys from INI formatted files.\n";
  // The line before has already ended, so two newlines here show as two blank lines.
  t += "\n\n";
  t += "The syntax of this command is:\n";
  t += "\n";
  // `p` comes first so that each + joins a std::string; two bare literals cannot be added.
  t += p + " /f:filename [/s:section] [/k:key]\n";
  t += "\n";
  t += " /f: Path to an INI format file.\n";
  t += " /s: Section name. If not specified, all sections are returned.\n";
  t += " /k: Key name. If not specified, all keys in /s:section are returned.\n";
  t += "\n\n";
  t += "Notes:\n";
  t += "  Use double quotes if any of the names contain spaces.\n";
  t += "  Results can differ from the file contents, because some values are mapped \n";
  t += "  to the Registry. For more info see Microsoft Knowledge Base article KB102889.\n";
  t += "\n";
  t += "Examples:\n";
  // Each doubled backslash prints as one.
  t += "  " + p + " /f:X:\\FolderName\\FileName.ini\n";
  t += "  " + p + " /f:X:\\FolderName\\FileName.ini /s:Section1\n";
  t += "  " + p + " /f:X:\\FolderName\\FileName.ini /s:Section1 /k:Key1\n";
  t += "  " + p + " /f:\"X:\\Folder Name\\File Name.ini\" /s:\"Section 2\" /k:\"Key 2\"\n";
  t += "\n\n";
  // The codes come from the constants that RunQuery returns, so text and behaviour change
  // together.
  t += "An argument of /? or -? displays this syntax and always returns " + std::to_string(kExitHelp) + ".\n";
  t += "A successful completion will return " + std::to_string(kExitSuccess) + ".\n";
  t += "\n";
  t += "Written by the Quenvale tools team.\n";
  t += "\n";
  return t;
}

}  // namespace keyloom
