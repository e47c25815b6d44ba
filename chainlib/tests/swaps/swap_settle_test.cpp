// Every transaction of an EVM swap (a router sale's approval and deposit, a Uniswap approval and
// swap) behind a provider whose backends stand at other heights or whose look-ups by hash trail:
// a transaction the network took is never read as not sent, so the user never sells twice; on
// anvil, with the vault or the pool paid once.
#include "uniswap_world.h"
#include "doubles/evm_balancer.h"
#include "doubles/swap_quote_double.h"

#include <chainlib/chains/evm/ethereum.h>
#include <chainlib/swaps/maya/maya_swaps.h>

#include <gtest/gtest.h>

using namespace chainlib;
using namespace chainlib::test;
using chainlib::evm::toPrefixedHex;
using evm::U256;

namespace {

const std::string kUsdt = "0xdAC17F958D2ee523a2206206994597C13D831ec7";
const std::string kUsdtRouter = "0xe3985E6b61b814F7Cdb188766562ba71b446B46d";
const std::string kVault = "0x3C44CdDdB6a900fa2b585dd299e03d12FA4293BC";

Reply rpcError(int status, const std::string& message) {
  return Reply::json({{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32000}, {"message", message}}}}, status);
}

// How the answered transaction ends the sale.
enum class Fate { swapped, pending, approvalHeld, refused };

// What the provider does to one transaction of the sale.
struct Answer {
  std::string name;
  std::function<void(EvmBalancer&)> arrange;
  bool taken;  // the network took the transaction; else the control of a refusal
};

const std::vector<Answer>& answers() {
  static const std::vector<Answer> list = {
      {"the wait ends with the count passed while look-ups by hash trail",
       [](EvmBalancer& b) { b.lagFor(1000, EvmBalancer::byHash); }, true},
      {"a gateway posted the bytes again once mined: nonce too low, look-ups by hash trail",
       [](EvmBalancer& b) {
         b.postNextTwice();
         b.lagFor(1000, EvmBalancer::byHash);
       },
       true},
      {"HTTP 400 carrying already known", [](EvmBalancer& b) { b.answerNextPost(rpcError(400, "already known"), true); },
       true},
      {"control: HTML 400, nothing forwarded",
       [](EvmBalancer& b) { b.answerNextPost(Reply{400, "<html>bad request</html>", "text/html"}, false); }, false},
  };
  return list;
}

// One transaction of a sale, answered as the first the sale posts: the approval, or the last
// transaction once an allowance is in place.
struct Step {
  std::string name;
  bool approval;
};

Fate fateOf(const Answer& a, const Step& s) {
  if (!a.taken) return Fate::refused;
  // A trailing look-up leaves the transaction held under its hash; "already known" is followed to its receipt.
  if (a.name.rfind("HTTP 400", 0) == 0) return Fate::swapped;
  return s.approval ? Fate::approvalHeld : Fate::pending;
}

// Points the chain factory's EVM endpoints at `url`, with a receipt wait of `waitMs` (short where
// it must run out).
void endpointsAt(const std::string& url, int waitMs) {
  ChainSettings s = ChainFactory::instance()->settings();
  for (const char* key : {"evm.ethereumRpcUrl", "evm.arbitrumRpcUrl", "evm.bscRpcUrl"}) s.values[key] = url;
  s.values["evm.receiptPollIntervalMs"] = "20";
  s.values["evm.receiptPollLimitMs"] = std::to_string(waitMs);
  s.values["evm.goneDepth"] = "3";
  ChainFactory::instance()->setSettings(s);
}

// The sale as the answer left it, and what follows as a user would have it: a pending swap or a
// held approval is followed until the network shows it mined; when nothing was swapped, the user
// sells again (at a node whose look-ups are current).
void followAsAUserWould(const SwapResponse& r, Fate expected, const AnvilNode& node, Chain& looker,
                        const std::function<SwapResponse()>& sell) {
  switch (expected) {
    case Fate::swapped:
      EXPECT_FALSE(r.error) << *r.error;
      EXPECT_TRUE(r.hash);
      EXPECT_FALSE(r.pending);
      break;
    case Fate::pending:
      EXPECT_FALSE(r.error) << *r.error;
      EXPECT_TRUE(r.pending);
      break;
    case Fate::approvalHeld:
      EXPECT_TRUE(r.error);
      EXPECT_FALSE(r.hash);
      EXPECT_FALSE(r.pending);
      break;
    case Fate::refused:
      EXPECT_TRUE(r.error);
      EXPECT_FALSE(r.hash);
      break;
  }
  if (expected == Fate::pending || expected == Fate::approvalHeld) {
    // Held under its hash: behind the same provider, the block that used its nonce shows it mined.
    EXPECT_TRUE(r.record);
    if (r.record) {
      node.waitReceipt(r.record->hash);
      EXPECT_EQ(looker.paymentState(*r.record), PaymentState::mined);
    }
  }
  if (!r.pending && !(r.hash && !r.error)) {
    endpointsAt(node.url(), 20000);
    const SwapResponse again = sell();
    EXPECT_FALSE(again.error) << *again.error;
    EXPECT_TRUE(again.hash);
  }
}

}  // namespace

TEST(SwapSettle, ARouterSaleBehindABalancerPaysTheVaultOnce) {
  EvmNetwork net(1);
  net.node.setCode(kUsdt, readPeerJson("contracts.json")["ZeroFirstToken"]);
  net.node.setCode(kUsdtRouter, readPeerJson("contracts.json")["TestRouter"]);
  net.node.sendFrom(kDevAccount1, kUsdt,
                    uniswap_world::hexCall("mint(address,uint256)",
                                           evm::abi::Encoder().address(evm::requireAddress(kWallet)).uint(U256(1) << 40)));
  SwapQuoteDouble maya("/mayachain");
  maya.listVaults(Json::array({SwapQuoteDouble::vaultEntry("ETH", kVault, kUsdtRouter)}));
  ChainSettings settings = evmSettings(net.node.url(), net.node.url(), net.node.url());
  settings.values["swaps.mayaNodeUrl"] = maya.url();
  ChainFactory& factory = ChainFactory::initialize("usdt");
  factory.setSettings(settings);
  factory.setRegistry(nullptr);
  factory.setApiToken("");
  factory.setProviderKey(testKeys().privateKeyPem);
  const auto sell = [] {
    MakeSwapParams p;
    p.from = SupportedChains::usdt;
    p.to = SupportedChains::btc;
    p.amount = "250000";
    p.memo = "=:BTC.BTC:bc1qdestination";
    p.destination = "bc1qdestination";
    p.privateKey = kWalletKey;
    p.inboundAddress = kVault;
    return SwapFactory(SwapperType::maya).make(p);
  };
  const auto vaultHolds = [&] {
    return uniswap_world::callUint(net.node, kUsdt, toPrefixedHex(evm::abi::balanceOf(evm::requireAddress(kVault))));
  };
  for (const Step& step : {Step{"approval", true}, Step{"router deposit", false}}) {
    for (const Answer& answer : answers()) {
      SCOPED_TRACE(step.name + ": " + answer.name);
      if (!step.approval)
        net.node.sendFrom(kWallet, kUsdt, uniswap_world::hexCall("approve(address,uint256)",
                                                                 evm::abi::Encoder().address(evm::requireAddress(kUsdtRouter)).uint(250000)));
      EvmBalancer balancer(net.node.url());
      answer.arrange(balancer);
      const Fate fate = fateOf(answer, step);
      endpointsAt(balancer.url(), fate == Fate::pending || fate == Fate::approvalHeld ? 300 : 20000);
      auto looker = ChainFactory::instance()->build("usdt", "", testKeys().privateKeyPem);
      const U256 before = vaultHolds();
      followAsAUserWould(sell(), fate, net.node, *looker, sell);
      EXPECT_EQ(vaultHolds() - before, 250000) << "the vault is paid once";
    }
  }
}

TEST(SwapSettle, AUniswapSwapBehindABalancerSellsOnce) {
  uniswap_world::UniswapWorld w;
  const std::string amount = "1000000000000000000";
  const auto sell = [&] {
    // A swap refused before anything was mined throws, as its caller reads it.
    try {
      return SwapFactory(SwapperType::uniswap).make(uniswap_world::quotedSwap(amount));
    } catch (const ChainError& e) {
      return SwapResponse{.error = e.what()};
    }
  };
  for (const Step& step : {Step{"approval", true}, Step{"swap", false}}) {
    for (const Answer& answer : answers()) {
      SCOPED_TRACE(step.name + ": " + answer.name);
      if (!step.approval)
        w.net.node.sendFrom(kWallet, uniswap_world::kArb,
                            uniswap_world::hexCall("approve(address,uint256)", evm::abi::Encoder()
                                                                                  .address(uniswap_world::A(uniswap_world::kRouter))
                                                                                  .uint(U256(amount.c_str()))));
      EvmBalancer balancer(w.net.node.url());
      answer.arrange(balancer);
      const Fate fate = fateOf(answer, step);
      endpointsAt(balancer.url(), fate == Fate::pending || fate == Fate::approvalHeld ? 300 : 20000);
      auto looker = ChainFactory::instance()->build("arbitrum", "", testKeys().privateKeyPem);
      const U256 before = uniswap_world::balanceOf(w.net.node, uniswap_world::kArb, kWallet);
      followAsAUserWould(sell(), fate, w.net.node, *looker, sell);
      EXPECT_EQ(before - uniswap_world::balanceOf(w.net.node, uniswap_world::kArb, kWallet), U256(amount.c_str()))
          << "sold once";
    }
  }
}
