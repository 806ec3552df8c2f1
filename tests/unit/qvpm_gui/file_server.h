// A loopback HTTP server for one folder: every GET of "/<...>/<name>" answers 200 with
// the file <folder>/<name>, or 404. Enough for qvpm to fetch a published catalogue.
#pragma once
#include <atomic>
#include <string>
#include <thread>

class FileServer {
 public:
  explicit FileServer(std::string folder);
  ~FileServer();
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve();
  void answer(int client);
  std::string folder_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
