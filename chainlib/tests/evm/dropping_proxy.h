#pragma once
// A loopback HTTP front for a JSON-RPC node that loses answers: it forwards every request to the
// upstream node, and for the chosen methods closes the connection without answering once the
// upstream has taken the request, as a node does that drops the connection after reading it
// (or, with `forward` false, before the upstream ever sees it).
#include <chainlib/json.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace chainlib::test {

class DroppingProxy {
 public:
  DroppingProxy(std::string upstreamUrl, std::set<std::string> dropAnswerOf, bool forward = true);
  ~DroppingProxy();
  DroppingProxy(const DroppingProxy&) = delete;
  DroppingProxy& operator=(const DroppingProxy&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Every JSON-RPC method received, in order.
  std::vector<std::string> methods() const;
  std::size_t dropped() const { return dropped_.load(); }

 private:
  void serve();
  void handle(int fd);

  std::string upstream_;
  std::set<std::string> drop_;
  bool forward_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> dropped_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> methods_;
  std::thread thread_;
};

}  // namespace chainlib::test
