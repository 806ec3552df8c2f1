// Fakes of the system calls behind installation, removal and registration, all
// writing one event log, and a host tree in a temporary folder.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../qvpm_pkg/temp_folder.h"
#include "qvpm/pkgman/services.h"
#include "qvpm/uini/winpath.h"

namespace qvtest {

using EventLog = std::vector<std::string>;

class FakeRunner : public vxutils::ProcessRunner {
 public:
  explicit FakeRunner(EventLog& log) : log_(log) {}
  u::Error runAndWait(const std::string&, const u::StringList& args, int& exitCode) override {
    log_.push_back("ravlin " + (args.size() > 1 ? args[1] : std::string()));
    exitCode = 0;
    return {};
  }
  u::Error startDetached(const std::string& program, const u::StringList&) override {
    log_.push_back("start " + program);
    return {};
  }

 private:
  EventLog& log_;
};

// Programs are never found on the search path; a name holding "missing" does not exist.
class FakeCommands : public pkgman::CommandSystem {
 public:
  explicit FakeCommands(EventLog& log) : log_(log) {}
  std::string searchProgram(const std::string&) override { return {}; }
  bool exists(const std::string& path) override { return path.find("missing") == std::string::npos; }
  std::string currentDir() override { return "cwd"; }
  u::Error changeDir(const std::string&) override { return {}; }
  u::Error start(const std::string& program, const u::StringList& args, bool, bool) override {
    std::string line = "run " + uini::winpath::Base(program);
    for (const std::string& a : args) {
      line += " " + a;
    }
    log_.push_back(line);
    return {};
  }

 private:
  EventLog& log_;
};

// Archives by digest: file name to content; a digest in `failing` cannot be
// fetched, one in `unpackable` fails to unpack (it is staged, as a damaged
// archive would be, before anything installed is touched).
class FakeArchives : public pkgman::ArchiveStore {
 public:
  explicit FakeArchives(EventLog& log) : log_(log) {}
  std::map<std::string, std::map<std::string, std::string>> archives;
  std::set<std::string> failing;
  std::set<std::string> unpackable;
  std::vector<std::string> prepared;  // archives set up to be fetched ahead, in order

  u::Error fetch(const std::string& sha1, u::StringList&, fileman::FetchedArchive& fetched) override {
    log_.push_back("fetch " + sha1);
    if (failing.contains(sha1)) {
      return u::Error("не удалось скачать файл");
    }
    fetched.file = sha1;
    return {};
  }
  // The job fetches nothing on its thread; taking it is the fetch above, so the
  // log keeps the order in which the run takes its archives.
  class Job : public fileman::FetchJob {
   public:
    Job(FakeArchives& owner, std::string sha1) : owner_(owner), sha1_(std::move(sha1)) {}
    void run(const std::atomic<bool>&) override {}
    u::Error take(u::StringList& sources, fileman::FetchedArchive& fetched) override {
      return owner_.fetch(sha1_, sources, fetched);
    }

   private:
    FakeArchives& owner_;
    std::string sha1_;
  };
  std::unique_ptr<fileman::FetchJob> prepareFetch(const std::string& sha1, const u::StringList&) override {
    prepared.push_back(sha1);
    return std::make_unique<Job>(*this, sha1);
  }
  void clearStaging(const std::string&) override {}
  u::Error stage(const fileman::FetchedArchive& fetched, const std::string&, fileman::StagedArchive& staged) override {
    log_.push_back("stage " + fetched.file);
    if (unpackable.contains(fetched.file)) {
      return u::Error("не удалось распаковать файл");
    }
    staged.folder = fetched.file;
    return {};
  }
  fileman::UnzipResult commit(const fileman::FetchedArchive& fetched, const fileman::StagedArchive&,
                              const std::string& destination, bool overwrite) override {
    log_.push_back("unpack " + fetched.file + (overwrite ? " overwrite" : " keep"));
    fileman::UnzipResult result;
    for (const auto& [name, content] : archives[fetched.file]) {
      const std::filesystem::path target = std::filesystem::path(destination) / name;
      std::filesystem::create_directories(target.parent_path());
      std::ofstream(target, std::ios::binary) << content;
      result.names.push_back(name);
    }
    return result;
  }
  void discard(const fileman::FetchedArchive&) override {}
  void discardStaged(const fileman::StagedArchive&) override {}

 private:
  EventLog& log_;
};

// No process runs; the confirmation box answers `answer`.
class FakeProcesses : public sysinfo::ProcessApi {
 public:
  explicit FakeProcesses(EventLog& log) : log_(log) {}
  bool answer = true;
  u::Error listPids(std::vector<std::int32_t>&) override { return {}; }
  u::Error exePath(std::int32_t, std::string&) override { return u::Error("none"); }
  u::Error terminate(std::int32_t) override { return {}; }
  bool confirm(const std::string&, const std::string& text) override {
    log_.push_back("confirm " + text);
    return answer;
  }
  void delay(int) override {}

 private:
  EventLog& log_;
};

// A host tree below the test's folder with the fakes around it.
class HostTree : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    std::filesystem::create_directories(dir_ / "root" / "user");
    put(path("root/vxmain.ini"), "[Configuration]\n");
    resetState();
  }

  void resetState() {
    state = pkgman::Init({"qvpm", "-i", "-dest", path("root")}, "/nowhere/qvpm");
    deferred = {};
  }

  void catalogue(const std::string& text) {
    put(path("root/user/main.repo"), text);
    state.main.reset();
    pkgman::MainRepo(state);
  }

  std::string file(const std::string& relative) const { return get(path("root/" + relative)); }
  bool exists(const std::string& relative) const { return std::filesystem::exists(dir_ / "root" / relative); }

  // Position of the first event that begins with `prefix`, or the log's size.
  size_t firstEvent(const std::string& prefix) const {
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].starts_with(prefix)) {
        return i;
      }
    }
    return log.size();
  }
  size_t lastEvent(const std::string& prefix) const {
    size_t last = log.size();
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].starts_with(prefix)) {
        last = i;
      }
    }
    return last;
  }

  EventLog log;
  pkgman::State state;
  pkgman::DeferredService deferred;
  FakeRunner runner{log};
  FakeCommands commands{log};
  FakeArchives archives{log};
  FakeProcesses processes{log};
  pkgman::Services sv{state, deferred, runner, commands, archives, processes};
};

}  // namespace qvtest
