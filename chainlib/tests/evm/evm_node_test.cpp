// EVM chain objects against a real node (anvil) reached through the token-checking proxy.
#include "dropping_proxy.h"
#include "evm_test_support.h"

#include "chains/evm/eth_rpc.h"
#include "chains/evm/evm_sender.h"
#include "chains/evm/utils/abi.h"
#include "chains/evm/utils/evm_address.h"

#include <chainlib/chains/evm/erc20.h>
#include <chainlib/chains/evm/ethereum.h>
#include <chainlib/encoding.h>
#include <chainlib/rpc_service.h>

#include <gtest/gtest.h>

#include <regex>

using namespace chainlib;
using namespace chainlib::evm;
using namespace chainlib::test;

namespace {

const std::string kUsdt = "0xdAC17F958D2ee523a2206206994597C13D831ec7";
const std::string kUsdtRouter = "0xe3985E6b61b814F7Cdb188766562ba71b446B46d";
const std::string kArb = "0x912CE59144191C1204E64559FE8253a0e49E6548";
const std::string kArbRouter = "0x700e97ef07219440487840dc472e7120a7ff11f4";
const std::string kUsdcArb = "0xaf88d065e77c8cC2239327C5EDb3A432268e5831";
const std::string kVault = "0x3C44CdDdB6a900fa2b585dd299e03d12FA4293BC";

std::string contractCode(const std::string& name) { return readPeerJson("contracts.json")[name]; }

std::string hexCall(const std::string& signature, const evm::abi::Encoder& args) { return toPrefixedHex(evm::abi::call(signature, args)); }

void mint(const AnvilNode& node, const std::string& token, const std::string& to, const U256& amount) {
  node.sendFrom(kDevAccount1, token, hexCall("mint(address,uint256)", evm::abi::Encoder().address(requireAddress(to)).uint(amount)));
}

U256 tokenBalance(const AnvilNode& node, const std::string& token, const std::string& owner) {
  Json r = node.rpc("eth_call", {{{"to", token}, {"data", toPrefixedHex(evm::abi::balanceOf(requireAddress(owner)))}}, "latest"});
  return evm::abi::decodeUint(fromHex(r.get<std::string>()));
}

U256 tokenAllowance(const AnvilNode& node, const std::string& token, const std::string& owner, const std::string& spender) {
  Json r = node.rpc("eth_call", {{{"to", token}, {"data", toPrefixedHex(evm::abi::allowance(requireAddress(owner), requireAddress(spender)))}}, "latest"});
  return evm::abi::decodeUint(fromHex(r.get<std::string>()));
}

U256 q(const Json& v) { return fromQuantity(v.get<std::string>()); }

U256 nonceOf(const AnvilNode& node, const std::string& address) {
  return q(node.rpc("eth_getTransactionCount", {address, "latest"}));
}

std::size_t countOf(const std::vector<std::string>& methods, const std::string& m) {
  return static_cast<std::size_t>(std::count(methods.begin(), methods.end(), m));
}

ChainSettings settingsFor(const EvmNetwork& net, int pollIntervalMs = 20, int pollLimitMs = 20000) {
  return evmSettings(net.proxy.url(), net.proxy.url(), net.proxy.url(), pollIntervalMs, pollLimitMs);
}

struct NativeCase {
  std::string factoryName;
  unsigned long long chainId;
  int type;
};

void PrintTo(const NativeCase& c, std::ostream* os) { *os << c.factoryName; }

class EvmNodeNative : public ::testing::TestWithParam<NativeCase> {};

}  // namespace

TEST_P(EvmNodeNative, TransfersWithAndWithoutMemo) {
  const NativeCase c = GetParam();
  EvmNetwork net(c.chainId);
  auto chain = buildChain(c.factoryName, settingsFor(net));

  EXPECT_EQ(chain->getBalance(kWallet), "10000000000000000000000");
  std::string before = chain->getBalance(kRecipient);

  // The fee estimate is the most the "PELKOPAY" transfer (no memo) can pay: the gas limit it is
  // signed with times its gas price, or its max fee per gas on EIP-1559 networks.
  std::string fee = chain->getFeeEstimate(kWalletKey, kRecipient, "1000", "");
  std::string plain = chain->makeTransation(kWalletKey, kRecipient, "1000");
  Json sent = net.node.rpc("eth_getTransactionByHash", {plain});
  U256 perGas = q(sent.contains("maxFeePerGas") ? sent["maxFeePerGas"] : sent["gasPrice"]);
  EXPECT_EQ(fee, toDecimalString(BigInt(q(sent["gas"]) * perGas)));

  std::string withMemo = chain->makeTransation(kWalletKey, kRecipient, "2000", {.memo = "x"});
  EXPECT_EQ(BigInt(chain->getBalance(kRecipient)), BigInt(before) + 3000);

  for (const auto& [hash, input] : {std::pair{plain, toPrefixedHex(toBytes("PELKOPAY"))}, std::pair{withMemo, std::string("0x78")}}) {
    ASSERT_TRUE(std::regex_match(hash, std::regex("0x[0-9a-f]{64}"))) << hash;
    Json tx = net.node.rpc("eth_getTransactionByHash", {hash});
    EXPECT_EQ(tx["input"], input);
    EXPECT_EQ(q(tx["type"]), c.type);
    EXPECT_EQ(q(tx["chainId"]), c.chainId);
    if (c.type == 0) {
      U256 v = q(tx["v"]);  // EIP-155: the chain id is part of v
      EXPECT_TRUE(v == c.chainId * 2 + 35 || v == c.chainId * 2 + 36);
    }
    Json receipt = net.node.rpc("eth_getTransactionReceipt", {hash});
    EXPECT_EQ(receipt["status"], "0x1");
  }

  auto methods = net.proxy.methods();
  EXPECT_EQ(net.proxy.refused(), 0u);
  EXPECT_EQ(countOf(methods, "eth_sendRawTransaction"), 2u);
  EXPECT_EQ(countOf(methods, "eth_feeHistory") > 0, c.type == 2);
}

INSTANTIATE_TEST_SUITE_P(Networks, EvmNodeNative,
                         ::testing::Values(NativeCase{"ethereum", 1, 2}, NativeCase{"arbitrum_eth", 42161, 1},
                                           NativeCase{"binance", 56, 0}),
                         [](const auto& info) { return info.param.factoryName; });

TEST(EvmNode, TokenTransfersAreExact) {
  EvmNetwork net(42161);
  net.node.setCode(kUsdcArb, contractCode("TestToken"));
  const U256 minted = U256(1) << 60;
  mint(net.node, kUsdcArb, kWallet, minted);
  auto usdc = buildChain<ERC20>("usdc", settingsFor(net));

  EXPECT_EQ(usdc->getBalance(kWallet), toDecimalString(BigInt(minted)));
  EXPECT_EQ(usdc->getBalance(kRecipient), "0");

  // 2^53 + 1 would lose its last digit through a double.
  std::string hash = usdc->makeTransation(kWalletKey, kRecipient, "9007199254740993", {.memo = "abc"});
  EXPECT_EQ(usdc->getBalance(kRecipient), "9007199254740993");
  Json tx = net.node.rpc("eth_getTransactionByHash", {hash});
  Bytes expected = evm::abi::transfer(requireAddress(kRecipient), U256(9007199254740993ull), "abc");
  EXPECT_EQ(tx["input"], toPrefixedHex(expected));
  EXPECT_EQ(tx["to"], toPrefixedHex(requireAddress(kUsdcArb)));
  EXPECT_EQ(tx["value"], "0x0");
  EXPECT_EQ(q(tx["type"]), 1);
  EXPECT_EQ(q(tx["chainId"]), 42161);

  usdc->makeTransation(kWalletKey, kRecipient, "1.5e3");
  EXPECT_EQ(tokenBalance(net.node, kUsdcArb, kRecipient), U256(9007199254740993ull) + 1500);

  // The memo travels in the call's data, so the estimate prices it.
  Json probe = {{"from", kWallet}, {"to", kUsdcArb}, {"data", toPrefixedHex(evm::abi::transfer(requireAddress(kRecipient), 10, "memo"))}};
  U256 expectedFee = q(net.node.rpc("eth_estimateGas", {probe, "pending"})) * q(net.node.rpc("eth_gasPrice"));
  EXPECT_EQ(usdc->getFeeEstimate(kWalletKey, kRecipient, "10", "memo"), toDecimalString(BigInt(expectedFee)));

  // More than the balance: the node refuses the estimate and the dictionary explains it.
  EXPECT_EQ(errorOf([&] { usdc->makeTransation(kWalletKey, kRecipient, toDecimalString(BigInt(minted) * 2)); }),
            "The transaction was reverted by the smart contract.");
  EXPECT_EQ(net.proxy.refused(), 0u);
}

TEST(EvmNode, ApprovalsAreExactAndSkippedWhenCovered) {
  EvmNetwork net(42161);
  net.node.setCode(kArb, contractCode("TestToken"));
  auto arb = buildChain<ERC20>("arbitrum", settingsFor(net));
  ASSERT_EQ(arb->routerAddress(), kArbRouter);

  std::string first = arb->makeTransation(kWalletKey, kRecipient, "1000", {.type = TransactionTypes::approval});
  EXPECT_EQ(tokenAllowance(net.node, kArb, kWallet, kArbRouter), 1000);  // exactly the amount, not unlimited
  Json tx = net.node.rpc("eth_getTransactionByHash", {first});
  EXPECT_EQ(tx["to"], toPrefixedHex(requireAddress(kArb)));  // sent to the token, not the router
  EXPECT_EQ(tx["input"], toPrefixedHex(evm::abi::approve(requireAddress(kArbRouter), 1000)));

  net.proxy.clear();
  EXPECT_EQ(arb->makeTransation(kWalletKey, kRecipient, "500", {.type = TransactionTypes::approval}), "");
  EXPECT_EQ(countOf(net.proxy.methods(), "eth_call"), 1u);
  EXPECT_EQ(countOf(net.proxy.methods(), "eth_sendRawTransaction"), 0u);
  EXPECT_EQ(arb->allowance(kWallet, kArbRouter), 1000);

  // An ordinary token moves from one non-zero allowance to another in one approval.
  U256 nonce = nonceOf(net.node, kWallet);
  arb->makeTransation(kWalletKey, kRecipient, "2000", {.type = TransactionTypes::approval});
  EXPECT_EQ(nonceOf(net.node, kWallet), nonce + 1);
  EXPECT_EQ(tokenAllowance(net.node, kArb, kWallet, kArbRouter), 2000);
}

TEST(EvmNode, UsdtApprovalGoesThroughZeroThenDeposits) {
  EvmNetwork net(1);
  net.node.setCode(kUsdt, contractCode("ZeroFirstToken"));
  net.node.setCode(kUsdtRouter, contractCode("TestRouter"));
  mint(net.node, kUsdt, kWallet, 1'000'000);
  auto usdt = buildChain<ERC20>("usdt", settingsFor(net));

  usdt->makeTransation(kWalletKey, kVault, "1000", {.type = TransactionTypes::approval});
  EXPECT_EQ(tokenAllowance(net.node, kUsdt, kWallet, kUsdtRouter), 1000);
  // The fixture token really refuses a direct change between two non-zero allowances.
  EXPECT_THROW(net.node.rpc("eth_call", {{{"from", kWallet}, {"to", kUsdt},
                                          {"data", toPrefixedHex(evm::abi::approve(requireAddress(kUsdtRouter), 5))}}, "latest"}),
               std::runtime_error);

  U256 nonce = nonceOf(net.node, kWallet);
  usdt->makeTransation(kWalletKey, kVault, "250000", {.type = TransactionTypes::approval});
  EXPECT_EQ(nonceOf(net.node, kWallet), nonce + 2);  // zero first, then the amount
  EXPECT_EQ(tokenAllowance(net.node, kUsdt, kWallet, kUsdtRouter), 250000);

  // The router pulls the approved amount to the vault, the memo travelling with the deposit.
  std::string memo = "=:ETH.ETH:" + kRecipient;
  std::string hash = usdt->makeTransation(kWalletKey, kVault, "250000", {.memo = memo, .type = TransactionTypes::depositWithExpiry});
  EXPECT_EQ(tokenBalance(net.node, kUsdt, kVault), 250000);
  EXPECT_EQ(tokenAllowance(net.node, kUsdt, kWallet, kUsdtRouter), 0);
  Json receipt = net.node.rpc("eth_getTransactionReceipt", {hash});
  EXPECT_EQ(receipt["to"], toPrefixedHex(requireAddress(kUsdtRouter)));
  EXPECT_NE(receipt.dump().find(toHex(toBytes(memo))), std::string::npos);
  EXPECT_EQ(q(net.node.rpc("eth_getTransactionByHash", {hash})["type"]), 2);
}

// Every transaction a payment signs (a send, a token send, each approval of a zeroing token, a
// router deposit) records the head read when it was signed: the block before the one that mines
// it, on a node that mines each transaction at once. The chain answers that head and its depth.
TEST(EvmNode, EveryTransactionRecordsTheHeadItWasSignedAt) {
  EvmNetwork net(1);
  net.node.setCode(kUsdt, contractCode("ZeroFirstToken"));
  net.node.setCode(kUsdtRouter, contractCode("TestRouter"));
  mint(net.node, kUsdt, kWallet, 1'000'000);
  net.node.rpc("anvil_mine", {"0x7"});
  ChainSettings settings = settingsFor(net);
  settings.values["evm.goneDepth"] = "12";
  auto eth = buildChain<Ethereum>("ethereum", settings);
  auto usdt = buildChain<ERC20>("usdt", settings);
  std::vector<PaymentRecord> records;
  const TransactionOptions keep{.onSigned = [&](const PaymentRecord& r) { records.push_back(r); }};
  const auto with = [&](TransactionTypes type) {
    TransactionOptions o = keep;
    o.type = type;
    return o;
  };
  eth->makeTransation(kWalletKey, kRecipient, "5", keep);
  usdt->makeTransation(kWalletKey, kRecipient, "5", keep);
  usdt->makeTransation(kWalletKey, kVault, "1000", with(TransactionTypes::approval));
  usdt->makeTransation(kWalletKey, kVault, "2000", with(TransactionTypes::approval));  // zero, then 2000
  usdt->makeTransation(kWalletKey, kVault, "2000", with(TransactionTypes::depositWithExpiry));
  ASSERT_EQ(records.size(), 6u);
  for (const auto& r : records) {
    SCOPED_TRACE(r.hash);
    const U256 block = q(net.node.rpc("eth_getTransactionReceipt", {r.hash})["blockNumber"]);
    ASSERT_TRUE(r.signedAtHeight);
    EXPECT_EQ(*r.signedAtHeight, (block - 1).str());
  }
  EXPECT_EQ(eth->headHeight(), static_cast<std::uint64_t>(q(net.node.rpc("eth_blockNumber"))));
  EXPECT_EQ(usdt->goneDepth(), 12u);
}

TEST(EvmNode, RevertedTransactionIsAFailureNamingItsHash) {
  EvmNetwork net(42161);
  net.node.setCode(kUsdcArb, contractCode("TestToken"));
  mint(net.node, kUsdcArb, kWallet, 5000);
  auto usdc = buildChain<ERC20>("usdc", settingsFor(net));
  // Pause the token after the estimate and before the broadcast, so the mined transfer reverts.
  net.proxy.beforeForward([&](const Json& request) {
    if (request["method"] == "eth_sendRawTransaction")
      net.node.sendFrom(kDevAccount1, kUsdcArb, hexCall("setPaused(bool)", evm::abi::Encoder().uint(1)));
  });
  std::string error = errorOf([&] { usdc->makeTransation(kWalletKey, kRecipient, "100"); });
  std::smatch m;
  ASSERT_TRUE(std::regex_match(error, m, std::regex(R"(The transaction was reverted by the smart contract\. Transaction hash: (0x[0-9a-f]{64}))")))
      << error;
  EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {m[1].str()})["status"], "0x0");
  EXPECT_EQ(tokenBalance(net.node, kUsdcArb, kRecipient), 0);
}

TEST(EvmNode, TransactionNeverMinedIsReportedAsSentWithItsHash) {
  EvmNetwork net(1, /*automine=*/false);
  auto eth = buildChain("ethereum", settingsFor(net, 50, 1500));
  std::string hash, text;
  try {
    eth->makeTransation(kWalletKey, kRecipient, "1");
    FAIL() << "a transaction that was never mined returned as confirmed";
  } catch (const NotYetConfirmed& e) {
    hash = e.hash();
    text = e.what();
  }
  ASSERT_TRUE(std::regex_match(hash, std::regex("0x[0-9a-f]{64}"))) << hash;
  EXPECT_EQ(text, "Transaction " + hash + " was sent but not mined within 1500 milliseconds; it may still be confirmed later.");
  EXPECT_GE(countOf(net.proxy.methods(), "eth_getTransactionReceipt"), 5u);
  // It may still confirm: the node holds it and mines it later.
  EXPECT_FALSE(net.node.rpc("eth_getTransactionByHash", {hash}).is_null());
  net.node.rpc("evm_mine");
  EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {hash})["status"], "0x1");
}

TEST(EvmNode, EveryCallCarriesAValidToken) {
  EvmNetwork net(56);
  auto good = buildChain("binance", settingsFor(net));
  EXPECT_EQ(good->getBalance(kWallet), "10000000000000000000000");
  EXPECT_EQ(net.proxy.accepted(), 1u);

  // A token signed by another key, or none at all, is refused by the provider.
  auto stranger = buildChain("binance", settingsFor(net), RsaKeyPair::generate().privateKeyPem);
  EXPECT_NE(errorOf([&] { stranger->getBalance(kWallet); }).find("bad signature"), std::string::npos);
  auto anonymous = buildChain("binance", settingsFor(net), "");
  EXPECT_NE(errorOf([&] { anonymous->getBalance(kWallet); }).find("not a Bearer token"), std::string::npos);
  EXPECT_EQ(net.proxy.refused(), 2u);
  EXPECT_EQ(net.proxy.accepted(), 1u);

  // The proxy's own rules: right signature but wrong claims are refused too.
  const auto& pem = testKeys().privateKeyPem;
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_EQ(net.proxy.checkAuthorization("Bearer " + makeToken(pem, now, now + 600)), "");
  EXPECT_EQ(net.proxy.checkAuthorization("Bearer " + makeToken(pem, now - 700, now - 100)), "expired");
  EXPECT_EQ(net.proxy.checkAuthorization("Bearer " + makeToken(pem, now, now + 3600)), "exp is not iat + 600");
}

TEST(EvmNode, ALongMemoIsSentWithinTheFeeShown) {
  EvmNetwork net(1);
  auto eth = buildChain("ethereum", settingsFor(net));
  const std::string memo(64, 'm');  // 64 bytes of data cost far more gas than "PELKOPAY"
  const std::string fee = eth->getFeeEstimate(kWalletKey, kRecipient, "1000", memo);
  const std::string hash = eth->makeTransation(kWalletKey, kRecipient, "1000", {.memo = memo, .shownFee = fee});
  Json tx = net.node.rpc("eth_getTransactionByHash", {hash});
  EXPECT_EQ(tx["input"], toPrefixedHex(toBytes(memo)));
  EXPECT_LE(BigInt(q(tx["gas"]) * q(tx["maxFeePerGas"])), BigInt(fee));
}

// Between the signature and the block that takes it, the base fee rises for five full blocks
// (12.5% each, to 1.8 times what the fee was priced on): the payment is still mined, and costs no
// more than the fee shown.
TEST(EvmNode, UnderABaseFeeRisingForSeveralBlocksAPaymentIsMinedWithinTheFeeShown) {
  for (const std::string asset : {"ethereum", "usdt"}) {
    SCOPED_TRACE(asset);
    EvmNetwork net(1);
    if (asset == "usdt") {
      net.node.setCode(kUsdt, contractCode("TestToken"));
      mint(net.node, kUsdt, kWallet, 1'000'000);
    }
    auto chain = buildChain(asset, settingsFor(net));
    net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x3b9aca00"});  // 1 gwei
    const std::string amount = "250000";
    const std::string shown = chain->getFeeEstimate(kWalletKey, kRecipient, amount, "");
    BigInt landed = 0;
    net.proxy.beforeForward([&](const Json& request) {
      if (request["method"] == "eth_sendRawTransaction" && landed == 0) landed = net.node.raiseBaseFee(1'000'000'000, 5);
    });
    const U256 ether = q(net.node.rpc("eth_getBalance", {kWallet, "latest"}));
    std::string hash;
    ASSERT_NO_THROW(hash = chain->makeTransation(kWalletKey, kRecipient, amount, {.shownFee = shown}));
    const Json receipt = net.node.rpc("eth_getTransactionReceipt", {hash});
    EXPECT_EQ(receipt["status"], "0x1");
    EXPECT_EQ(BigInt(q(net.node.rpc("eth_getBlockByNumber", {receipt["blockNumber"], false})["baseFeePerGas"])), landed);
    const U256 cost = q(receipt["gasUsed"]) * q(receipt["effectiveGasPrice"]);
    EXPECT_LE(cost, U256(parseInteger(shown)));
    EXPECT_EQ(ether - q(net.node.rpc("eth_getBalance", {kWallet, "latest"})), cost + (asset == "ethereum" ? 250000 : 0));
  }
}

TEST(EvmNode, AHeldTransactionIsNamedAndNeverReplaced) {
  EvmNetwork net(1, /*automine=*/false);
  auto eth = buildChain<Ethereum>("ethereum", settingsFor(net, 20, 300));
  EXPECT_FALSE(eth->pendingTransaction(kWallet).has_value());
  const std::string before = eth->getBalance(kRecipient);
  std::string first;
  try {
    eth->makeTransation(kWalletKey, kRecipient, "1000");
    FAIL() << "mined with mining off";
  } catch (const NotYetConfirmed& e) {
    first = e.hash();
  }
  auto pending = eth->pendingTransaction(kWallet);
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->hash, first);
  EXPECT_FALSE(eth->pendingTransaction(kDevAccount1).has_value());

  // A second transaction from the account queues behind the first instead of replacing it.
  std::string second;
  try {
    eth->makeTransation(kWalletKey, kDevAccount1, "5");
  } catch (const NotYetConfirmed& e) {
    second = e.hash();
  }
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  net.node.rpc("evm_mine");
  EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {first})["status"], "0x1");
  EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {second})["status"], "0x1");
  EXPECT_EQ(BigInt(eth->getBalance(kRecipient)), BigInt(before) + 1000);
  EXPECT_FALSE(eth->pendingTransaction(kWallet).has_value());
}

TEST(EvmNode, ABroadcastWhoseAnswerWasLostIsWaitedForAndPaysOnce) {
  EvmNetwork net(1);
  DroppingProxy lossy(net.proxy.url() + "/", {"eth_sendRawTransaction"});
  auto eth = buildChain("ethereum", evmSettings(lossy.url(), "", "", 20, 20000));
  const std::string before = eth->getBalance(kRecipient);
  const std::string hash = eth->makeTransation(kWalletKey, kRecipient, "777");
  EXPECT_EQ(lossy.dropped(), 1u);
  EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {hash})["status"], "0x1");
  EXPECT_EQ(BigInt(eth->getBalance(kRecipient)), BigInt(before) + 777);
  EXPECT_EQ(countOf(lossy.methods(), "eth_sendRawTransaction"), 1u);
}
