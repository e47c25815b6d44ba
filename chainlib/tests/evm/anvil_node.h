#pragma once
// A real Ethereum node for tests: anvil (from the npm package) on 127.0.0.1 and a free port.
#include <chainlib/json.h>

#include <string>
#include <sys/types.h>

namespace chainlib::test {

class AnvilNode {
 public:
  struct Options {
    unsigned long long chainId = 1;
    bool automine = true;
  };
  explicit AnvilNode(Options options);
  ~AnvilNode();
  AnvilNode(const AnvilNode&) = delete;
  AnvilNode& operator=(const AnvilNode&) = delete;

  std::string url() const;  // "http://127.0.0.1:<port>"
  int port() const { return port_; }

  // Direct JSON-RPC to the node (test set-up); throws std::runtime_error on an "error" answer.
  Json rpc(const std::string& method, const Json& params = Json::array()) const;

  // Places runtime code at an address.
  void setCode(const std::string& address, const std::string& code) const;
  // Sends a transaction from an unlocked dev account and waits for it when mining is automatic.
  std::string sendFrom(const std::string& from, const std::string& to, const std::string& data) const;

  static std::string binaryPath();  // the anvil shipped by the npm package

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string logPath_;
};

}  // namespace chainlib::test
