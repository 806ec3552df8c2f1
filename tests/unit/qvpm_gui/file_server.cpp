/*
 * Answers HTTP requests from one background thread, one connection after another. The constructor
 * binds and listens before it starts the thread, so a client can connect as soon as the object
 * exists; serve() accepts and closes each connection, and answer() reads one request and writes
 * one reply. The destructor sets the atomic stop flag and joins the thread before it closes the
 * listening socket the thread uses.
 */
#include "file_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

FileServer::FileServer(std::string folder) : folder_(std::move(folder)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
  // back. On failure port_ stays 0 and no thread is started.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

FileServer::~FileServer() {
  stopping_ = true;
  if (thread_.joinable()) {
    thread_.join();
  }
  close(listener_);
}

void FileServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 100 ms limit lets the loop look at stopping_ again even when no client comes.
    if (poll(&waiting, 1, 100) <= 0) {
      continue;
    }
    const int client = accept(listener_, nullptr, nullptr);
    if (client >= 0) {
      answer(client);
      close(client);
    }
  }
}

void FileServer::answer(int client) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd waiting{client, POLLIN, 0};
    if (poll(&waiting, 1, 5000) <= 0) {
      return;
    }
    const ssize_t got = recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) {
      return;
    }
    request.append(buffer, static_cast<std::size_t>(got));
  }
  // For "GET /x/main.repo HTTP/1.1" the text between the first two spaces is "/x/main.repo", and
  // the part after its last slash, "main.repo", is opened in folder_.
  const std::size_t pathBegin = request.find(' ') + 1;
  const std::string path = request.substr(pathBegin, request.find(' ', pathBegin) - pathBegin);
  std::ifstream file(folder_ + "/" + path.substr(path.rfind('/') + 1), std::ios::binary);
  std::ostringstream body;
  body << file.rdbuf();
  const std::string content = file ? body.str() : std::string("missing\n");
  const std::string head = std::string(file ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                           "\r\nContent-Length: " + std::to_string(content.size()) + "\r\nConnection: close\r\n\r\n";
  const std::string reply = head + content;
  std::size_t sent = 0;
  while (sent < reply.size()) {
    // send may take part of the reply, hence the loop. MSG_NOSIGNAL turns a client that hung up
    // into an error return instead of a SIGPIPE that would end the test program.
    const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return;
    }
    sent += static_cast<std::size_t>(n);
  }
}
