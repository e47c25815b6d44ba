// Maya sales on a real local node: a Tether sale whose router pulls the approved amount to the
// vault with the memo, after the leftover allowance was zeroed; and ether and Tether sales paying
// only the vault the network lists.
#include "evm_test_support.h"
#include "doubles/swap_quote_double.h"
#include <chainlib/swaps/maya/maya_swaps.h>

#include "chains/evm/eth_error_dictionary.h"
#include "utils/answer_text.h"
#include "chains/evm/utils/abi.h"
#include "chains/evm/utils/evm_address.h"

#include <chainlib/encoding.h>

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::test;
using chainlib::evm::toPrefixedHex;

namespace {

const std::string kUsdt = "0xdAC17F958D2ee523a2206206994597C13D831ec7";
const std::string kUsdtRouter = "0xe3985E6b61b814F7Cdb188766562ba71b446B46d";
const std::string kVault = "0x3C44CdDdB6a900fa2b585dd299e03d12FA4293BC";
const std::string kForgedVault = "0x15d34AAf54267DB7D7c367839AAf71A00a2C6A65";

std::string hexCall(const std::string& signature, const evm::abi::Encoder& args) {
  return toPrefixedHex(evm::abi::call(signature, args));
}

evm::U256 read(const AnvilNode& node, const std::string& token, const Bytes& data) {
  Json r = node.rpc("eth_call", {{{"to", token}, {"data", toPrefixedHex(data)}}, "latest"});
  return evm::abi::decodeUint(fromHex(r.get<std::string>()));
}

BigInt quantity(const AnvilNode& node, const std::string& method, const std::string& address) {
  return parseHexQuantity(node.rpc(method, {address, "latest"}).get<std::string>());
}

// The local node with Tether and its router in place, the wallet holding 1000000 units, and the
// chain factory pointed at it and at `mayaNode`.
void setUpTether(EvmNetwork& net, const std::string& mayaNode) {
  net.node.setCode(kUsdt, readPeerJson("contracts.json")["ZeroFirstToken"]);
  net.node.setCode(kUsdtRouter, readPeerJson("contracts.json")["TestRouter"]);
  net.node.sendFrom(kDevAccount1, kUsdt,
                    hexCall("mint(address,uint256)", evm::abi::Encoder().address(evm::requireAddress(kWallet)).uint(1000000)));
  ChainSettings settings = evmSettings(net.proxy.url(), net.proxy.url(), net.proxy.url());
  settings.values["swaps.mayaExplorerTxUrl"] = "https://maya.example/tx/";
  settings.values["swaps.mayaNodeUrl"] = mayaNode;
  ChainFactory& factory = ChainFactory::initialize("usdt");
  factory.setSettings(settings);
  factory.setRegistry(nullptr);
  factory.setApiToken("");
  factory.setProviderKey(testKeys().privateKeyPem);
}

// A sale of 250000 Tether units for BTC through the router to the listed vault.
MakeSwapParams tetherSale() {
  MakeSwapParams p;
  p.from = SupportedChains::usdt;
  p.to = SupportedChains::btc;
  p.amount = "250000";
  p.memo = "=:BTC.BTC:bc1qdestination";
  p.destination = "bc1qdestination";
  p.privateKey = kWalletKey;
  p.inboundAddress = kVault;
  return p;
}

// The world of setUpTether with the quote double answering honestly for the listed vault, and
// the factory asking it for quotes.
void setUpQuotedTether(EvmNetwork& net, SwapQuoteDouble& maya) {
  maya.listVaults(Json::array({SwapQuoteDouble::vaultEntry("ETH", kVault, kUsdtRouter)}));
  maya.answerHonestly();
  setUpTether(net, maya.url());
  ChainSettings settings = ChainFactory::instance()->settings();
  settings.values["swaps.mayaQuoteUrl"] = maya.url();
  ChainFactory::instance()->setSettings(settings);
}

// The quote the wallet is shown for a sale of 250000 Tether units for BTC.
SwapQuote tetherQuote() {
  GetQuoteParams ask;
  ask.from = SupportedChains::usdt;
  ask.to = SupportedChains::btc;
  ask.amount = "250000";
  ask.address = "bc1qdestination";
  ask.destination = "bc1qdestination";
  ask.fromAddress = kWallet;
  return SwapFactory(SwapperType::maya).quote(ask);
}

// That sale on the terms `q` showed.
MakeSwapParams quotedTetherSale(const SwapQuote& q) {
  MakeSwapParams p = tetherSale();
  p.memo = q.memo;
  p.inboundAddress = q.inboundAddress.value_or("");
  p.expectedAmountOut = q.expectedAmountOut;
  p.shownFee = q.networkFee;
  p.affiliateBps = 0;
  return p;
}

}  // namespace

TEST(SwapOnNode, TetherSaleApprovesTheRouterAndDeposits) {
  EvmNetwork net(1);
  SwapQuoteDouble maya("/mayachain");
  maya.listVaults(Json::array({SwapQuoteDouble::vaultEntry("ETH", kVault, kUsdtRouter)}));
  setUpTether(net, maya.url());
  // A leftover allowance from an earlier sale: this token refuses to change it without zeroing.
  net.node.sendFrom(kWallet, kUsdt,
                    hexCall("approve(address,uint256)", evm::abi::Encoder().address(evm::requireAddress(kUsdtRouter)).uint(3)));

  MakeSwapParams p = tetherSale();
  SwapResponse r = SwapFactory(SwapperType::maya).make(p);
  ASSERT_FALSE(r.error) << *r.error;

  const auto wallet = evm::requireAddress(kWallet);
  EXPECT_EQ(read(net.node, kUsdt, evm::abi::balanceOf(evm::requireAddress(kVault))), 250000);
  EXPECT_EQ(read(net.node, kUsdt, evm::abi::balanceOf(wallet)), 750000);
  EXPECT_EQ(read(net.node, kUsdt, evm::abi::allowance(wallet, evm::requireAddress(kUsdtRouter))), 0);
  ASSERT_TRUE(r.hash);
  Json receipt = net.node.rpc("eth_getTransactionReceipt", {*r.hash});
  EXPECT_EQ(receipt["status"], "0x1");
  EXPECT_EQ(receipt["to"], toPrefixedHex(evm::requireAddress(kUsdtRouter)));
  EXPECT_NE(receipt.dump().find(toHex(toBytes(*p.memo))), std::string::npos);
  EXPECT_EQ(r.explorerUrl, "https://maya.example/tx/" + r.hash->substr(2));
}

TEST(SwapOnNode, OnlyTheListedVaultOfARunningChainIsPaidToTheUnit) {
  EvmNetwork net(1);
  SwapQuoteDouble maya("/mayachain");
  setUpTether(net, maya.url());
  const Json honest = Json::array({SwapQuoteDouble::vaultEntry("BTC", "bc1qvault"),
                                   SwapQuoteDouble::vaultEntry("ETH", kVault, kUsdtRouter)});
  Json halted = honest;
  halted[1]["halted"] = true;
  const Json missing = Json::array({honest[0]});
  struct Case {
    std::string name;
    Json list;
    std::string inbound;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"forged vault", honest, kForgedVault, kVaultNotListed},
      {"halted", halted, kVault, chainHaltedText("ETH")},
      {"chain missing", missing, kVault, kVaultNotListed},
      {"honest", honest, kVault, std::nullopt},
  };
  // 0.123456789012345678 ether: a double would pay 123456789012345680 wei.
  const std::string wei = "123456789012345678";
  for (SupportedChains sold : {SupportedChains::eth, SupportedChains::usdt}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(toString(sold) + " " + c.name);
      maya.listVaults(c.list);
      const BigInt nonce = quantity(net.node, "eth_getTransactionCount", kWallet);
      const BigInt vaultEther = quantity(net.node, "eth_getBalance", kVault);
      const BigInt forgedEther = quantity(net.node, "eth_getBalance", kForgedVault);
      const evm::U256 vaultTether = read(net.node, kUsdt, evm::abi::balanceOf(evm::requireAddress(kVault)));

      MakeSwapParams p;
      p.from = sold;
      p.to = SupportedChains::btc;
      p.amount = sold == SupportedChains::eth ? wei : "250000";
      p.memo = "=:BTC.BTC:bc1qdestination:0/3/0:pelko:30";
      p.destination = "bc1qdestination";
      p.privateKey = kWalletKey;
      p.inboundAddress = c.inbound;
      p.affiliateBps = 30;
      SwapResponse r = SwapFactory(SwapperType::maya).make(p);
      EXPECT_EQ(r.error, c.error);
      if (c.error) {
        EXPECT_FALSE(r.hash);
        EXPECT_EQ(quantity(net.node, "eth_getTransactionCount", kWallet), nonce);
        EXPECT_EQ(quantity(net.node, "eth_getBalance", kForgedVault), forgedEther);
        continue;
      }
      ASSERT_TRUE(r.hash);
      EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {*r.hash})["status"], "0x1");
      if (sold == SupportedChains::eth) {
        EXPECT_EQ(quantity(net.node, "eth_getBalance", kVault) - vaultEther, parseInteger(wei));
      } else {
        EXPECT_EQ(read(net.node, kUsdt, evm::abi::balanceOf(evm::requireAddress(kVault))) - vaultTether, 250000);
      }
    }
  }
}

TEST(SwapOnNode, TheVaultIsReadAgainBeforeTheDepositThatFollowsTheApprovalsWait) {
  EvmNetwork net(1);
  SwapQuoteDouble maya("/mayachain");
  const Json honest = Json::array({SwapQuoteDouble::vaultEntry("ETH", kVault, kUsdtRouter)});
  maya.listVaults(honest);
  setUpTether(net, maya.url());
  // While the approval waits for its block, the network retires the quote's vault.
  bool retired = false;
  net.proxy.beforeForward([&](const Json& request) {
    if (request["method"] != "eth_sendRawTransaction" || retired) return;
    retired = true;
    maya.listVaults(Json::array({SwapQuoteDouble::vaultEntry("ETH", kForgedVault, kUsdtRouter)}));
  });
  const BigInt nonce = quantity(net.node, "eth_getTransactionCount", kWallet);

  MakeSwapParams p = tetherSale();
  SwapResponse r = SwapFactory(SwapperType::maya).make(p);
  EXPECT_TRUE(retired);
  EXPECT_EQ(r.error, kVaultNotListed);
  EXPECT_FALSE(r.hash);
  // The approval was mined and is named; no deposit was signed, and nothing reached either vault.
  ASSERT_TRUE(r.approvalHash);
  EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {*r.approvalHash})["status"], "0x1");
  EXPECT_EQ(quantity(net.node, "eth_getTransactionCount", kWallet), nonce + 1);
  EXPECT_EQ(read(net.node, kUsdt, evm::abi::balanceOf(evm::requireAddress(kVault))), 0);
  EXPECT_EQ(read(net.node, kUsdt, evm::abi::balanceOf(evm::requireAddress(kForgedVault))), 0);
  EXPECT_EQ(read(net.node, kUsdt, evm::abi::balanceOf(evm::requireAddress(kWallet))), 1000000);
}

TEST(SwapOnNode, ARouterSaleAboveTheShownFeeIsRefusedBeforeItsApproval) {
  EvmNetwork net(1);
  SwapQuoteDouble maya("/mayachain");
  maya.listVaults(Json::array({SwapQuoteDouble::vaultEntry("ETH", kVault, kUsdtRouter)}));
  setUpTether(net, maya.url());
  const BigInt nonce = quantity(net.node, "eth_getTransactionCount", kWallet);
  MakeSwapParams p = tetherSale();
  p.shownFee = "1000";  // wei: far below what any transaction costs
  SwapResponse r = SwapFactory(SwapperType::maya).make(p);
  ASSERT_TRUE(r.error);
  EXPECT_FALSE(r.hash);
  EXPECT_EQ(quantity(net.node, "eth_getTransactionCount", kWallet), nonce);
}

TEST(SwapOnNode, ASaleFromEthereumIsPricedWithItsQuoteAndPaysNoMoreThanShown) {
  EvmNetwork net(1);
  SwapQuoteDouble maya("/mayachain");
  maya.listVaults(Json::array({SwapQuoteDouble::vaultEntry("ETH", kVault, kUsdtRouter)}));
  setUpTether(net, maya.url());
  ChainSettings settings = ChainFactory::instance()->settings();
  settings.values["swaps.mayaQuoteUrl"] = maya.url();
  ChainFactory::instance()->setSettings(settings);
  SwapFactory factory(SwapperType::maya);
  for (SupportedChains sold : {SupportedChains::usdt, SupportedChains::eth}) {
    SCOPED_TRACE(toString(sold));
    net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x3b9aca00"});  // 1 gwei
    GetQuoteParams ask;
    ask.from = sold;
    ask.to = SupportedChains::btc;
    ask.amount = "250000";
    ask.address = "bc1qdestination";
    ask.destination = "bc1qdestination";
    ask.fromAddress = kWallet;
    const SwapQuote q = factory.quote(ask);
    ASSERT_FALSE(q.error) << *q.error;
    ASSERT_TRUE(q.networkFee && q.memo && q.inboundAddress);
    const BigInt nonce = quantity(net.node, "eth_getTransactionCount", kWallet);

    MakeSwapParams p;
    p.from = sold;
    p.to = SupportedChains::btc;
    p.amount = "250000";
    p.memo = q.memo;
    p.destination = "bc1qdestination";
    p.privateKey = kWalletKey;
    p.inboundAddress = *q.inboundAddress;
    p.expectedAmountOut = q.expectedAmountOut;
    p.shownFee = q.networkFee;
    p.affiliateBps = 0;
    // The network's price goes up eightfold after the quote: nothing is signed, not even the approval.
    net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x1dcd65000"});
    SwapResponse refused = factory.make(p);
    EXPECT_EQ(refused.error, kFeeAboveShown);
    EXPECT_FALSE(refused.hash);
    EXPECT_EQ(quantity(net.node, "eth_getTransactionCount", kWallet), nonce);

    // At the price shown, the sale goes through within the fee shown.
    net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x3b9aca00"});
    const BigInt ether = quantity(net.node, "eth_getBalance", kWallet);
    SwapResponse r = factory.make(p);
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_TRUE(r.hash);
    const BigInt paid = ether - quantity(net.node, "eth_getBalance", kWallet) - (sold == SupportedChains::eth ? 250000 : 0);
    EXPECT_LE(paid, parseInteger(*q.networkFee) * 11 / 10);
  }
}

// The approval is mined, then the deposit is refused (by the node, or because the network's fee
// rose above the one shown): the answer names the approval, whose allowance stays, and nothing
// reached the vault.
TEST(SwapOnNode, ADepositRefusedAfterItsApprovalIsMinedNamesTheApproval) {
  struct Case {
    std::string name;
    std::function<void(EvmNetwork&)> onDeposit;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"the node refuses the deposit",
       [](EvmNetwork& net) {
         net.proxy.answerNext("eth_sendRawTransaction",
                              Reply::json({{"jsonrpc", "2.0"}, {"id", 1},
                                           {"error", {{"code", -32000}, {"message", "Insufficient funds for gas * price + value"}}}}),
                              /*forward=*/false);
       },
       *ETHErrorDictionary().find("insufficient funds")},
      {"the fee rose eightfold", [](EvmNetwork& net) { net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x1dcd65000"}); },
       kFeeAboveShown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EvmNetwork net(1);
    SwapQuoteDouble maya("/mayachain");
    maya.listVaults(Json::array({SwapQuoteDouble::vaultEntry("ETH", kVault, kUsdtRouter)}));
    maya.answerHonestly();
    setUpTether(net, maya.url());
    ChainSettings settings = ChainFactory::instance()->settings();
    settings.values["swaps.mayaQuoteUrl"] = maya.url();
    ChainFactory::instance()->setSettings(settings);
    net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x3b9aca00"});  // 1 gwei
    GetQuoteParams ask;
    ask.from = SupportedChains::usdt;
    ask.to = SupportedChains::btc;
    ask.amount = "250000";
    ask.address = "bc1qdestination";
    ask.destination = "bc1qdestination";
    ask.fromAddress = kWallet;
    const SwapQuote q = SwapFactory(SwapperType::maya).quote(ask);
    ASSERT_FALSE(q.error) << *q.error;

    // Once the deposit is priced, the approval is mined.
    bool done = false;
    net.proxy.beforeForward([&](const Json& request) {
      if (done || request["method"] != "eth_estimateGas" ||
          lowered(request["params"][0].value("to", "")) != lowered(kUsdtRouter))
        return;
      done = true;
      c.onDeposit(net);
    });
    MakeSwapParams p = tetherSale();
    p.memo = q.memo;
    p.inboundAddress = *q.inboundAddress;
    p.expectedAmountOut = q.expectedAmountOut;
    p.shownFee = q.networkFee;
    p.affiliateBps = 0;
    std::vector<PaymentRecord> handed;
    p.onSigned = [&](const PaymentRecord& r) { handed.push_back(r); };
    SwapResponse r = SwapFactory(SwapperType::maya).make(p);
    EXPECT_EQ(r.error, c.error);
    EXPECT_FALSE(r.hash);
    ASSERT_TRUE(r.approvalHash);
    ASSERT_FALSE(handed.empty());
    EXPECT_EQ(handed[0].hash, *r.approvalHash);
    EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {*r.approvalHash})["status"], "0x1");
    const auto wallet = evm::requireAddress(kWallet);
    EXPECT_EQ(read(net.node, kUsdt, evm::abi::allowance(wallet, evm::requireAddress(kUsdtRouter))), 250000);
    EXPECT_EQ(read(net.node, kUsdt, evm::abi::balanceOf(evm::requireAddress(kVault))), 0);
    EXPECT_EQ(quantity(net.node, "eth_getTransactionCount", kWallet), 1);
  }
}

// A vault transfer or a router deposit answered with an error outside the refusals is followed,
// not failed: sent once the node mined it, pending with its record when the node never took it,
// and an approval in that state is named with its record; the vault is paid at most once.
TEST(SwapOnNode, ASwapTransactionAnsweredWithAnUnknownErrorIsFollowedNotFailed) {
  const Reply internal = Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32603}, {"message", "Internal error"}}}});
  struct Case {
    std::string name;
    SupportedChains sold;
    int answeredPost;  // which post of the sale gets the answer: 1 the first
    bool taken;
  };
  const std::vector<Case> cases = {
      {"ether vault transfer, taken", SupportedChains::eth, 1, true},
      {"ether vault transfer, not taken", SupportedChains::eth, 1, false},
      {"Tether deposit, taken", SupportedChains::usdt, 2, true},
      {"Tether deposit, not taken", SupportedChains::usdt, 2, false},
      {"Tether approval, not taken", SupportedChains::usdt, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EvmNetwork net(1);
    SwapQuoteDouble maya("/mayachain");
    maya.listVaults(Json::array({SwapQuoteDouble::vaultEntry("ETH", kVault, kUsdtRouter)}));
    setUpTether(net, maya.url());
    ChainSettings settings = ChainFactory::instance()->settings();
    settings.values["evm.receiptPollLimitMs"] = "300";
    ChainFactory::instance()->setSettings(settings);
    int posts = 0;
    net.proxy.beforeForward([&](const Json& request) {
      if (request["method"] == "eth_sendRawTransaction" && ++posts == c.answeredPost - 1)
        net.proxy.answerNext("eth_sendRawTransaction", internal, c.taken);
    });
    if (c.answeredPost == 1) net.proxy.answerNext("eth_sendRawTransaction", internal, c.taken);
    const BigInt vaultEther = quantity(net.node, "eth_getBalance", kVault);

    MakeSwapParams p = tetherSale();
    p.from = c.sold;
    std::vector<PaymentRecord> handed;
    p.onSigned = [&](const PaymentRecord& r) { handed.push_back(r); };
    SwapResponse r = SwapFactory(SwapperType::maya).make(p);
    ASSERT_EQ(handed.size(), static_cast<std::size_t>(c.answeredPost));
    const PaymentRecord& answered = handed.back();
    if (c.taken) {
      ASSERT_FALSE(r.error) << *r.error;
      EXPECT_EQ(r.hash, answered.hash);
      EXPECT_EQ(net.node.rpc("eth_getTransactionReceipt", {answered.hash})["status"], "0x1");
    } else if (c.answeredPost == 2 || c.sold == SupportedChains::eth) {
      // The swap itself: pending with its record, never a failure.
      EXPECT_FALSE(r.error) << *r.error;
      EXPECT_TRUE(r.pending);
      EXPECT_EQ(r.hash, answered.hash);
      ASSERT_TRUE(r.record);
      EXPECT_EQ(r.record->signedBytes, answered.signedBytes);
    } else {
      // An approval not yet seen: no swap was made, and the approval is held with its record.
      ASSERT_TRUE(r.error);
      EXPECT_FALSE(r.pending);
      EXPECT_FALSE(r.approvalHash);
      ASSERT_TRUE(r.record);
      EXPECT_EQ(r.record->hash, answered.hash);
      EXPECT_EQ(posts, 1);
    }
    const BigInt paid = c.sold == SupportedChains::eth
                            ? quantity(net.node, "eth_getBalance", kVault) - vaultEther
                            : BigInt(read(net.node, kUsdt, evm::abi::balanceOf(evm::requireAddress(kVault))));
    EXPECT_EQ(paid, c.taken ? BigInt(250000) : BigInt(0));
  }
}

// A router deposit whose base fee rises for five full blocks (12.5% each) between its signature
// and its block: it is still mined, and the sale costs no more than the network fee quoted.
TEST(SwapOnNode, ADepositUnderABaseFeeRisingForSeveralBlocksIsMinedWithinTheQuotedFee) {
  EvmNetwork net(1);
  SwapQuoteDouble maya("/mayachain");
  setUpQuotedTether(net, maya);
  net.node.rpc("anvil_setNextBlockBaseFeePerGas", {"0x3b9aca00"});  // 1 gwei
  const SwapQuote q = tetherQuote();
  ASSERT_FALSE(q.error) << *q.error;
  ASSERT_TRUE(q.networkFee);

  // At the deposit's broadcast (the approval is mined), the next base fee climbs block by block.
  int posts = 0;
  BigInt landed = 0;
  net.proxy.beforeForward([&](const Json& request) {
    if (request["method"] != "eth_sendRawTransaction" || ++posts != 2) return;
    const Json next = net.node.rpc("eth_feeHistory", {"0x1", "pending", Json::array()})["baseFeePerGas"].back();
    landed = net.node.raiseBaseFee(parseHexQuantity(next.get<std::string>()), 5);
  });
  const BigInt ether = quantity(net.node, "eth_getBalance", kWallet);
  const SwapResponse r = SwapFactory(SwapperType::maya).make(quotedTetherSale(q));
  EXPECT_EQ(posts, 2);
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_TRUE(r.hash);
  const Json receipt = net.node.rpc("eth_getTransactionReceipt", {*r.hash});
  EXPECT_EQ(receipt["status"], "0x1");
  EXPECT_EQ(parseHexQuantity(net.node.rpc("eth_getBlockByNumber", {receipt["blockNumber"], false})["baseFeePerGas"].get<std::string>()),
            landed);
  EXPECT_EQ(read(net.node, kUsdt, evm::abi::balanceOf(evm::requireAddress(kVault))), 250000);
  EXPECT_LE(ether - quantity(net.node, "eth_getBalance", kWallet), parseInteger(*q.networkFee));
}

// An allowance left by an earlier try (its deposit refused) covers the next sale of Tether, a
// token that refuses an approval over a non-zero allowance: the quote prices the deposit alone,
// which is all the sale signs, and the sale goes within it.
TEST(SwapOnNode, ASaleOverALeftoverAllowanceIsPricedAsItsDepositAlone) {
  EvmNetwork net(1);
  SwapQuoteDouble maya("/mayachain");
  setUpQuotedTether(net, maya);
  net.node.sendFrom(kWallet, kUsdt,
                    hexCall("approve(address,uint256)", evm::abi::Encoder().address(evm::requireAddress(kUsdtRouter)).uint(250000)));
  const SwapQuote q = tetherQuote();
  ASSERT_FALSE(q.error) << *q.error;
  ASSERT_TRUE(q.networkFee);

  const BigInt nonce = quantity(net.node, "eth_getTransactionCount", kWallet);
  const BigInt ether = quantity(net.node, "eth_getBalance", kWallet);
  const SwapResponse r = SwapFactory(SwapperType::maya).make(quotedTetherSale(q));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(quantity(net.node, "eth_getTransactionCount", kWallet), nonce + 1);  // the deposit alone
  EXPECT_EQ(read(net.node, kUsdt, evm::abi::balanceOf(evm::requireAddress(kVault))), 250000);
  EXPECT_LE(ether - quantity(net.node, "eth_getBalance", kWallet), parseInteger(*q.networkFee));
}
