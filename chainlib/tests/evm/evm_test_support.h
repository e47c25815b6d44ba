#pragma once
// Shared set-up of the EVM tests: peer fixtures, settings and a node behind the token proxy.
#include "anvil_node.h"
#include "doubles/jwt_rpc_proxy.h"
#include "doubles/test_keys.h"

#include <chainlib/chain_factory.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace chainlib::test {

// anvil's default phrase: its first dev account, funded with 10000 ether, is our wallet.
inline const std::string kPhrase = "test test test test test test test test test test test junk";
inline const std::string kWalletKey = "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
inline const std::string kWallet = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
inline const std::string kDevAccount1 = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8";
inline const std::string kRecipient = "0x90F79bf6EB2c4f870365E785982E1f101E93b906";

inline Json readPeerJson(const std::string& name) {
  std::ifstream in(std::string(PELKO_EVM_PEERS_DIR) + "/fixtures/" + name);
  if (!in) throw std::runtime_error("missing peer fixture " + name);
  std::stringstream s;
  s << in.rdbuf();
  return parseJsonExact(s.str());
}

// One RSA key pair per test process; generated at run time, never stored.
inline const RsaKeyPair& testKeys() {
  static const RsaKeyPair keys{rsaTestKey().privatePkcs8Pem, rsaTestKey().publicPem};
  return keys;
}

// A local node with the given chain id, reachable only through the token-checking proxy.
struct EvmNetwork {
  explicit EvmNetwork(unsigned long long chainId, bool automine = true)
      : node(AnvilNode::Options{chainId, automine}), proxy(node.url(), testKeys().publicKeyPem) {}
  AnvilNode node;
  JwtRpcProxy proxy;
};

inline ChainSettings evmSettings(const std::string& ethereum, const std::string& arbitrum, const std::string& bsc,
                                 int pollIntervalMs = 20, int pollLimitMs = 20000) {
  ChainSettings s;
  s.values["evm.ethereumRpcUrl"] = ethereum;
  s.values["evm.arbitrumRpcUrl"] = arbitrum;
  s.values["evm.bscRpcUrl"] = bsc;
  s.values["evm.pelkoArbitrumContract"] = "0x1000000000000000000000000000000000000001";
  s.values["evm.pelkoBscContract"] = "0x1000000000000000000000000000000000000002";
  s.values["evm.receiptPollIntervalMs"] = std::to_string(pollIntervalMs);
  s.values["evm.receiptPollLimitMs"] = std::to_string(pollLimitMs);
  return s;
}

// What `f` threw, or "<no error>".
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Signs a payment to kRecipient and keeps its record without posting it: a held payment that no
// node shows.
inline PaymentRecord signedOnly(Chain& chain, const std::string& amount) {
  struct Kept {};
  PaymentRecord record;
  try {
    chain.makeTransation(kWalletKey, kRecipient, amount, {.record = &record, .onSigned = [](const PaymentRecord&) {
      throw Kept{};
    }});
  } catch (const Kept&) {
  }
  return record;
}

template <typename T = Chain>
std::unique_ptr<T> buildChain(const std::string& name, const ChainSettings& settings,
                              const std::string& providerKey = testKeys().privateKeyPem) {
  auto chain = ChainFactory::create(name, "", providerKey, settings);
  if constexpr (std::is_same_v<T, Chain>) {
    return chain;
  } else {
    T* typed = dynamic_cast<T*>(chain.get());
    if (!typed) throw std::runtime_error(name + " is not of the requested class");
    chain.release();
    return std::unique_ptr<T>(typed);
  }
}

}  // namespace chainlib::test
