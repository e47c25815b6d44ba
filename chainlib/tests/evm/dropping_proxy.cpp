/*
 * Serves HTTP on a loopback port from a single background thread, one request per connection and
 * one connection at a time. The constructor opens the port and starts serve(), which passes each
 * accepted socket to handle() and closes it afterwards. Returning early from handle() is therefore
 * how an answer gets lost. The method list is shared with the test's thread under a mutex.
 */
#include "dropping_proxy.h"

#include <chainlib/http_client.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace chainlib::test {

DroppingProxy::DroppingProxy(std::string upstreamUrl, std::set<std::string> dropAnswerOf, bool forward)
    : upstream_(std::move(upstreamUrl)), drop_(std::move(dropAnswerOf)), forward_(forward) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
    throw std::runtime_error("bind failed");
  // Port 0 let the system pick a free port, so the real number has to be read back for url().
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because serve() uses the listening socket at once.
  thread_ = std::thread([this] { serve(); });
}

DroppingProxy::~DroppingProxy() {
  // Set before the socket is shut down, so that serve() sees the flag when accept fails and
  // returns instead of retrying.
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  ::close(listenFd_);
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> DroppingProxy::methods() const {
  std::lock_guard lock(mutex_);
  return methods_;
}

void DroppingProxy::serve() {
  while (!stopping_) {
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    // An exception leaving the thread would end the whole process, so a failed request costs only
    // its own connection.
    try {
      handle(fd);
    } catch (const std::exception&) {
    }
    ::close(fd);
  }
}

void DroppingProxy::handle(int fd) {
  std::string data;
  char buffer[8192];
  std::size_t headerEnd = std::string::npos;
  std::size_t bodyLength = 0;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    data.append(buffer, static_cast<std::size_t>(n));
    if (headerEnd == std::string::npos) {
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd == std::string::npos) continue;
      std::string head = data.substr(0, headerEnd);
      for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const auto at = head.find("content-length:");
      if (at != std::string::npos) bodyLength = std::stoul(head.substr(at + 15));
    }
    // The 4 is the blank line ending the headers: with headers of 120 bytes and a body of 50,
    // reading stops at 174.
    if (data.size() >= headerEnd + 4 + bodyLength) break;
  }
  std::string headers = data.substr(0, headerEnd);
  const std::string body = data.substr(headerEnd + 4, bodyLength);
  std::string method;
  // A body that does not parse leaves the name empty and is still recorded.
  try {
    method = Json::parse(body).value("method", "");
  } catch (const std::exception&) {
  }
  {
    std::lock_guard lock(mutex_);
    methods_.push_back(method);
  }
  if (!forward_ && drop_.count(method)) {
    ++dropped_;
    return;
  }
  // Forward with the request's own token.
  HttpHeaders forward{{"Content-Type", "application/json"}};
  // Lowering keeps every offset, so the position found here also fits the original text, where the
  // token keeps its case.
  std::string lower = headers;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (auto at = lower.find("\r\nauthorization:"); at != std::string::npos) {
    const auto start = at + 16;
    // The last header has no line end left in this substring, so its value runs to the end.
    const auto end = headers.find("\r\n", start);
    std::string value = headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    forward.push_back({"Authorization", value});
  }
  HttpClient client(HttpClient::Options{.baseUrl = "", .headers = {}, .acceptAllStatus = true});
  const HttpResponse answer = client.post(upstream_, body, forward);
  if (drop_.count(method)) {
    ++dropped_;
    return;  // the caller closes the connection: no answer at all
  }
  const std::string reply = "HTTP/1.1 " + std::to_string(answer.status) +
                            " OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(answer.body.size()) + "\r\n\r\n" + answer.body;
  std::size_t sent = 0;
  while (sent < reply.size()) {
    // send may take only part of the reply, hence the loop; MSG_NOSIGNAL turns a closed client
    // into an error instead of a fatal SIGPIPE.
    const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace chainlib::test
