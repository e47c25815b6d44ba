#pragma once
// A Maya/THORChain node on loopback: answers GET <prefix>/quote/swap with a scripted reply, or
// honestly for what was asked, GET <prefix>/inbound_addresses with the network's vault list and
// GET <prefix>/pools with its pool list; records the query of every request.
#include "doubles/http_double.h"

#include <mutex>
#include <optional>

namespace chainlib::test {

class SwapQuoteDouble {
 public:
  // The vaults of standardVaults(): one per chain, EVM chains with the configured deposit routers.
  static constexpr const char* kBtcVault = "bc1qvaultaddressxyz";
  static constexpr const char* kEvmVault = "0x90F79bf6EB2c4f870365E785982E1f101E93b906";
  static constexpr const char* kEthRouter = "0xe3985E6b61b814F7Cdb188766562ba71b446B46d";
  static constexpr const char* kArbRouter = "0x700e97ef07219440487840dc472e7120a7ff11f4";

  // `prefix` is the network path, "/mayachain" or "/thorchain".
  explicit SwapQuoteDouble(std::string prefix);

  // The answer every quote request gets from now on.
  void answer(Reply reply);
  // From now on every request gets typicalQuote() swapping to its own `to_asset`, paying its own
  // `destination` with its own streaming values and affiliate, from the listed vault (and router)
  // of its `from_asset`'s chain, after `delay`.
  void answerHonestly(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  // A typical successful answer of the node.
  static Json typicalQuote();

  // The vault list from now on (standardVaults() until set); answerVaults() scripts a raw reply.
  void listVaults(Json list);
  void answerVaults(Reply reply);
  // One entry of the list as the networks write it, not halted.
  static Json vaultEntry(const std::string& chain, const std::string& address, const std::string& router = "");
  // BTC, LTC, DASH, KUJI, BSC, ETH and ARB, each with its own vault.
  static Json standardVaults();
  // The standard vault of a chain ("BTC"), "" for one not listed.
  static std::string standardVault(const std::string& chain);

  // The pool list from now on (thorchainPools() until set); answerPools() scripts a raw reply.
  void listPools(Json list);
  void answerPools(Reply reply);
  // THORChain's pools (BTC, ETH with its Tether and USDC, LTC, BSC, AVAX, ...), one entry each.
  static Json thorchainPools();
  // One entry of the pool list in the node's documented form.
  static Json poolEntry(const std::string& asset);

  std::string url() const { return http_.url(); }
  std::vector<RecordedRequest> quoteRequests() const { return http_.requests("GET", prefix_ + "/quote/swap"); }
  std::vector<RecordedRequest> vaultRequests() const { return http_.requests("GET", prefix_ + "/inbound_addresses"); }
  std::vector<RecordedRequest> poolRequests() const { return http_.requests("GET", prefix_ + "/pools"); }
  // Requests whose answer is decided (a later answer() no longer changes theirs).
  std::size_t requestCount() const {
    std::lock_guard l(mutex_);
    return answered_;
  }

 private:
  std::string prefix_;
  HttpDouble http_;
  mutable std::mutex mutex_;
  std::optional<Reply> fixed_;
  std::optional<Reply> fixedVaults_;
  Json vaults_;
  std::optional<Reply> fixedPools_;
  Json pools_;
  std::chrono::milliseconds honestDelay_{0};
  std::size_t answered_ = 0;
};

// The base URL of a port that refuses connections (a double that was started and stopped).
std::string unreachableUrl();

}  // namespace chainlib::test
