/*
 * Binds a listening socket to a free loopback port chosen by the kernel and records that port,
 * then starts a thread that accepts connections one after another. For each request the path is
 * looked up in the page map, with a 404 page as the fallback, and the reply carries Content-Length
 * and Connection: close. The destructor shuts the listener down so that accept fails and the loop
 * returns, joins the thread, then closes the socket. The page map is only read after construction,
 * so the serving thread shares it without a lock.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: fixed pages by path, one request per
// connection, served from a thread of its own until the server goes out of scope.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string>
#include <thread>

namespace qel_test {

// A canned reply: status goes into the status line, and body is sent byte for byte with its size
// as Content-Length.
struct Page {
  int status = 200;
  std::string body;
};

class LocalHttpServer {
 public:
  // The zero-filled address has port 0, so bind lets the kernel choose a free port, and
  // getsockname reads the chosen port back into address. port_ must be set before the thread
  // starts and before url() is called. Failure of bind, listen or getsockname throws; the backlog
  // of 8 queues connections while one is being served.
  explicit LocalHttpServer(std::map<std::string, Page> pages) : pages_(std::move(pages)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // The thread captures this, so the object must stay in place until the destructor has joined
    // the thread.
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalHttpServer() {
    ::shutdown(listener_, SHUT_RDWR);  // ends the blocking accept
    // Joining only after the shutdown lets the blocked accept return a negative value so serve()
    // can end; closing after the join keeps the descriptor open for as long as the thread can use
    // it.
    thread_.join();
    ::close(listener_);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // A port on 127.0.0.1 on which nothing listens: connections to it are refused, and a
  // server of the test's own may take it.
  static int closed_port() {
    // Binds a throwaway socket to port 0 to learn a free port, then closes it without listening.
    // No result is checked, so if socket or bind fails the zero-filled address yields port 0.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
  }
  static std::string closed_url() { return "http://127.0.0.1:" + std::to_string(closed_port()) + "/"; }

 private:
  // Serves one connection at a time. It reads until the blank line that ends the headers, or until
  // read returns zero or fails, and never reads a request body. The target is the text between the
  // first and second spaces, so "GET /moved HTTP/1.1" gives "/moved", and a query string stays
  // part of the key.
  void serve() {
    while (true) {
      int client = ::accept(listener_, nullptr, nullptr);
      // Any failure of accept ends the loop; this is how the destructor's shutdown stops the
      // thread.
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        auto n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      // If the request has no space, npos + 1 wraps to 0 and the path is taken from the start of
      // the text.
      auto start = request.find(' ') + 1;
      auto path = request.substr(start, request.find(' ', start) - start);
      auto it = pages_.find(path);
      // The page is copied, so the map is never changed. Unknown paths get status 404 with the
      // body "not here".
      Page page = it == pages_.end() ? Page{404, "not here"} : it->second;
      std::string response = "HTTP/1.1 " + std::to_string(page.status) + " Status\r\nContent-Length: " +
                             std::to_string(page.body.size()) + "\r\nConnection: close\r\n\r\n" + page.body;
      // write may send fewer bytes than asked, so the loop continues from the offset until
      // everything is sent or a write fails.
      for (std::size_t sent = 0; sent < response.size();) {
        auto n = ::write(client, response.data() + sent, response.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  std::map<std::string, Page> pages_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace qel_test
