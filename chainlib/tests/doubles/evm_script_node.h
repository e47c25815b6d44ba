#pragma once
// A scripted EVM JSON-RPC node for the swap tests: keeps ERC-20 allowances set by mined
// approvals, answers the Uniswap quoter with a fixed output and records every call that was
// priced or sent, decoded by selector. Its head stands at kFirstHead plus the transactions mined,
// each in a block of its own.
#include "doubles/http_double.h"

#include <chainlib/bytes.h>

#include <mutex>

namespace chainlib::test {

class EvmScriptNode {
 public:
  struct Call {
    std::string to;    // lower-case hex address
    std::string data;  // 0x-prefixed
    std::string selector() const { return data.substr(0, 10); }
    // The index-th 32-byte argument word as lower-case hex without prefix.
    std::string word(std::size_t index) const { return data.substr(10 + 64 * index, 64); }
  };

  static constexpr int kFirstHead = 16;

  EvmScriptNode();

  std::string url() const { return http_.url() + "/"; }
  HttpDouble& http() { return http_; }

  // State the test sets.
  void setAllowance(const std::string& allowanceHex64) {
    std::lock_guard l(m_);
    allowanceWord_ = allowanceHex64;
  }
  void setQuoteOutput(const std::string& wordHex64) {
    std::lock_guard l(m_);
    quoteWord_ = wordHex64;
  }
  // Transactions whose data start with this selector are mined with status 0.
  void revertSelector(std::string selector) {
    std::lock_guard l(m_);
    revertSelector_ = std::move(selector);
  }

  // Transactions whose data start with this selector get no receipt: broadcast, never mined.
  void holdSelector(std::string selector) {
    std::lock_guard l(m_);
    holdSelector_ = std::move(selector);
  }

  std::vector<Call> sent() const {
    std::lock_guard l(m_);
    return sent_;
  }
  std::vector<Call> estimated() const {
    std::lock_guard l(m_);
    return estimated_;
  }
  std::vector<Call> ethCalls() const {
    std::lock_guard l(m_);
    return calls_;
  }

  static std::string selectorOf(const std::string& signature);
  static std::string word(unsigned long long value);

 private:
  HttpDouble http_;
  mutable std::mutex m_;
  std::string allowanceWord_ = word(0);
  std::string quoteWord_ = word(0);
  std::string revertSelector_;
  std::string holdSelector_;
  std::vector<Call> sent_, estimated_, calls_;
  struct Mined {
    bool ok;
    int block;
  };
  std::map<std::string, Mined> receipts_;
  int nonce_ = 0;
  int mined_ = 0;
};

}  // namespace chainlib::test
