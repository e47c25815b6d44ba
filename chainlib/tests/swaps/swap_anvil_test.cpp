// A Tether sale through Maya on a real local node: the router pulls the approved amount to the
// vault with the memo, after the leftover allowance was zeroed.
#include "evm_test_support.h"
#include <chainlib/swaps/maya/maya_swaps.h>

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

std::string hexCall(const std::string& signature, const evm::abi::Encoder& args) {
  return toPrefixedHex(evm::abi::call(signature, args));
}

evm::U256 read(const AnvilNode& node, const std::string& token, const Bytes& data) {
  Json r = node.rpc("eth_call", {{{"to", token}, {"data", toPrefixedHex(data)}}, "latest"});
  return evm::abi::decodeUint(fromHex(r.get<std::string>()));
}

}  // namespace

TEST(SwapOnNode, TetherSaleApprovesTheRouterAndDeposits) {
  EvmNetwork net(1);
  net.node.setCode(kUsdt, readPeerJson("contracts.json")["ZeroFirstToken"]);
  net.node.setCode(kUsdtRouter, readPeerJson("contracts.json")["TestRouter"]);
  net.node.sendFrom(kDevAccount1, kUsdt,
                    hexCall("mint(address,uint256)", evm::abi::Encoder().address(evm::requireAddress(kWallet)).uint(1000000)));
  // A leftover allowance from an earlier sale: this token refuses to change it without zeroing.
  net.node.sendFrom(kWallet, kUsdt,
                    hexCall("approve(address,uint256)", evm::abi::Encoder().address(evm::requireAddress(kUsdtRouter)).uint(3)));

  ChainSettings settings = evmSettings(net.proxy.url(), net.proxy.url(), net.proxy.url());
  settings.values["swaps.mayaExplorerTxUrl"] = "https://maya.example/tx/";
  ChainFactory& factory = ChainFactory::initialize("usdt");
  factory.setSettings(settings);
  factory.setRegistry(nullptr);
  factory.setApiToken("");
  factory.setProviderKey(testKeys().privateKeyPem);

  MakeSwapParams p;
  p.from = SupportedChains::usdt;
  p.to = SupportedChains::btc;
  p.amount = 250000.75;
  p.memo = "=:BTC.BTC:bc1qdestination";
  p.destination = "bc1qdestination";
  p.privateKey = kWalletKey;
  p.inboundAddress = kVault;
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
