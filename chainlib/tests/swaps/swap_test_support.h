#pragma once
// The chain factory as the swap providers see it: settings pointing at the doubles and a
// registry whose Cosmos and Bitcoin-family chains record what they are asked to send.
#include <chainlib/chains/evm/erc20.h>
#include "doubles/test_keys.h"

#include "doubles/swap_quote_double.h"

#include <chainlib/chain_factory.h>

#include <mutex>

namespace chainlib::test {

inline const std::string kWalletKey = "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
inline const std::string kWallet = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
inline const std::string kVault = "0x90F79bf6EB2c4f870365E785982E1f101E93b906";

struct SentTransaction {
  std::string chain, to, amount, memo;
  TransactionTypes type;
  std::vector<OutPoint> avoidOutputs;
  std::vector<std::vector<OutPoint>> spendOneOf;
};

inline std::mutex& sentMutex() {
  static std::mutex m;
  return m;
}
inline std::vector<SentTransaction>& sentLog() {
  static std::vector<SentTransaction> log;
  return log;
}

class RecordingChain : public BaseChain {
 public:
  RecordingChain(ChainContext c, std::string name) : BaseChain(std::move(c)), name_(std::move(name)) {}
  std::string getPrivateKeyFromMnemonic(const std::vector<std::string>&) override { return ""; }
  ChainKeys getKeysFromPrivateHex(const std::string&) override { return {}; }
  bool validateAddress(const std::string&) noexcept override { return true; }
  std::string getBalance(const std::string&) override { return "0"; }
  std::string getFeeEstimate(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return "0";
  }
  std::string makeTransation(const std::string& key, const std::string& to, const std::string& amount,
                             const TransactionOptions& o = {}) override {
    if (key != kWalletKey) throw ChainError("Invalid private key");
    std::string hash;
    {
      std::lock_guard l(sentMutex());
      hash = name_ == "maya" || name_ == "thor" ? "C0FFEE" + std::to_string(sentLog().size() + 1) : "0xbtc";
    }
    // Signed, then handed over, then posted: a hand-over that fails posts nothing.
    const PaymentRecord record{.hash = hash, .from = name_, .signedBytes = "00"};
    if (o.record) *o.record = record;
    if (o.onSigned) o.onSigned(record);
    std::lock_guard l(sentMutex());
    sentLog().push_back({name_, to, amount, o.memo, o.type, o.avoidOutputs, o.spendOneOf});
    return hash;
  }

 private:
  std::string name_;
};

inline std::shared_ptr<ChainRegistry> swapRegistry() {
  auto r = std::make_shared<ChainRegistry>();
  for (std::string name : {"bitcoin", "litecoin", "dash", "maya", "thor", "kujira", "ethereum"})
    r->add(name, [name](const ChainContext& c) { return std::make_unique<RecordingChain>(c, name); });
  r->add("usdt", [](const ChainContext& c) { return std::make_unique<USDT>(c); });
  r->add("usdc", [](const ChainContext& c) { return std::make_unique<USDC>(c); });
  r->add("arbitrum", [](const ChainContext& c) { return std::make_unique<Arbitrum>(c); });
  r->add("arbitrum_eth", [](const ChainContext& c) { return std::make_unique<ArbitrumETH>(c); });
  return r;
}

// The networks' own nodes, listing the standard vaults, for tests that name none of their own.
inline SwapQuoteDouble& mayaNetwork() {
  static SwapQuoteDouble node("/mayachain");
  return node;
}
inline SwapQuoteDouble& thorNetwork() {
  static SwapQuoteDouble node("/thorchain");
  return node;
}

// Points the chain factory instance at `values` (on top of quick receipt polling and the
// networks' nodes above).
inline void configureFactory(std::map<std::string, std::string> values) {
  values.emplace("swaps.mayaNodeUrl", mayaNetwork().url());
  values.emplace("swaps.thorNodeUrl", thorNetwork().url());
  values.emplace("evm.receiptPollIntervalMs", "5");
  values.emplace("evm.receiptPollLimitMs", "5000");
  ChainSettings s;
  s.values = std::move(values);
  ChainFactory& f = ChainFactory::initialize("bitcoin");
  f.setSettings(s);
  f.setApiToken("maker-token");
  f.setProviderKey(rsaTestKey().privatePkcs8Pem);
  f.setRegistry(swapRegistry());
  std::lock_guard l(sentMutex());
  sentLog().clear();
}

}  // namespace chainlib::test
