// qvfetch: runs one fileman operation against package servers and prints what
// it returned, for the end-to-end tests.
//   qvfetch file <destination> <url>
//   qvfetch list <destination> <name>[,<name>...] <source>...   (one download per name)
//   qvfetch unpack <sha1> <destination-folder> <overwrite 0|1> <source>...
//   qvfetch repo <destination> <source>...   (the catalogue: download, verify, copy out)
//   qvfetch hash <file>                      (Hashfile; also used by bench/)
//   qvfetch unzip <archive> <folder>          (Unzip with overwrite; also used by bench/)
// The last line is "error: <text>" or "ok"; "sources: ..." shows the list's order.
#include <memory>
#include <string>
#include <vector>

#include "qvpm/fileman/download.h"
#include "qvpm/fileman/hash.h"
#include "qvpm/fileman/pkgunpack.h"
#include "qvpm/fileman/signed_zip.h"
#include "qvpm/fileman/tempfile.h"
#include "qvpm/u/files.h"

namespace {

int report(const u::Error& error) {
  u::WriteOut(error ? "\nerror: " + error.text() + "\n" : std::string("\nok\n"));
  return error ? 3 : 0;
}

void printSources(const u::StringList& sources) {
  std::string line = "\nsources:";
  for (const std::string& s : sources) {
    line += " " + s;
  }
  u::WriteOut(line + "\n");
}

int list(const std::vector<std::string>& args) {
  u::StringList sources(args.begin() + 3, args.end());
  u::Error error;
  for (const std::string& name : u::Split(args[2], ",")) {
    error = fileman::DownloadFileFromUrlList(args[1], sources, name);
    printSources(sources);
    if (error) {
      break;
    }
  }
  return report(error);
}

int unpack(const std::vector<std::string>& args) {
  u::StringList sources(args.begin() + 4, args.end());
  u::WriteOut("tmp: " + fileman::MakeTempFilePath("") + "\n");
  const fileman::UnzipResult result = fileman::DownloadAndUnpack(args[1], "", args[2], sources, args[3] == "1");
  for (const std::string& name : result.names) {
    u::WriteOut("name: " + name + "\n");
  }
  return report(result.error);
}

// What the catalogue update does with its sources: download "repo", verify it
// and copy "main.repo" out; the temporary file is removed afterwards.
int repo(const std::vector<std::string>& args) {
  u::StringList sources(args.begin() + 2, args.end());
  const std::string temporary = fileman::MakeTempFilePath("repo");
  u::Error error = fileman::DownloadFileFromUrlList(temporary, sources, "repo");
  if (!error) {
    std::unique_ptr<fileman::ReadCloser> reader;
    error = fileman::ReadZipFileSigned(temporary, "main.repo", reader);
    std::string content;
    char buffer[4096];
    for (std::size_t got = 1; !error && got > 0;) {
      error = reader->read(buffer, sizeof buffer, got);
      content.append(buffer, got);
    }
    if (reader) {
      (void)reader->close();  // only read
    }
    if (!error) {
      error = u::WriteFileBytes(args[1], content);
    }
  }
  fileman::RemoveQuietly(temporary);
  return report(error);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string command = args.empty() ? "" : args[0];
  if (command == "file" && args.size() == 3) {
    return report(fileman::DownloadFile(args[1], args[2], true));
  }
  if (command == "list" && args.size() >= 3) {
    return list(args);
  }
  if (command == "unpack" && args.size() >= 4) {
    return unpack(args);
  }
  if (command == "hash" && args.size() == 2) {
    u::WriteOut(fileman::Hashfile(args[1]) + "\n");
    return 0;
  }
  if (command == "unzip" && args.size() == 3) {
    const fileman::UnzipResult result = fileman::Unzip(args[1], args[2], true);
    u::WriteOut(std::to_string(result.names.size()) + " names");
    return report(result.error);
  }
  if (command == "repo" && args.size() >= 2) {
    return repo(args);
  }
  u::WriteErr("usage: qvfetch file|list|unpack|repo ...\n");
  return 2;
}
