#pragma once
// A real Ethereum node for tests: anvil (from the npm package) on 127.0.0.1 and a free port.
#include <chainlib/json.h>
#include <chainlib/units.h>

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
  // Sends a set-up transaction from an unlocked dev account (no "to" creates a contract) with a
  // fixed gas limit, and returns its receipt once mined. anvil answers eth_sendTransaction before
  // the block is mined, so a read right after it could still see the old state. Throws when the
  // transaction reverts or is not mined in time; needs automatic mining.
  Json sendFrom(const std::string& from, const std::string& to, const std::string& data) const;
  // The receipt of a transaction once mined (not checked for success); throws when it is not
  // mined within a minute.
  Json waitReceipt(const std::string& hash) const;
  // The base fee rising from `base` by 12.5% a block (a full block's rise) over `blocks` blocks:
  // all but the last are mined, and the last is the next block. Returns its base fee.
  BigInt raiseBaseFee(BigInt base, int blocks) const;

  static std::string binaryPath();  // the anvil shipped by the npm package

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string logPath_;
};

}  // namespace chainlib::test
