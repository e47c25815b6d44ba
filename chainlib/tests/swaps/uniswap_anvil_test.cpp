// Uniswap V3 on a real local node: factory, pool, position manager, router and quoter from the
// npm artifacts, router and quoter placed at their canonical addresses, tokens from the EVM
// peers project at the ARB and USDC addresses.
#include "evm_test_support.h"
#include "swaps/uniswap/uniswap.h"

#include "chains/evm/utils/abi.h"
#include "chains/evm/utils/evm_address.h"

#include <chainlib/encoding.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace chainlib;
using namespace chainlib::test;
using chainlib::evm::toPrefixedHex;
using evm::U256;

namespace {

const std::string kArb = "0x912CE59144191C1204E64559FE8253a0e49E6548";
const std::string kUsdc = "0xaf88d065e77c8cC2239327C5EDb3A432268e5831";
const std::string kRouter = "0xE592427A0AEce92De3Edee1F18E0157C05861564";
const std::string kQuoter = "0xb27308f9F90D607463bb33eA1BeBb41C27CE5AB6";
const std::string kWeth = "0x000000000000000000000000000000000000dEaD";

std::string artifact(const std::string& package, const std::string& path) {
  std::ifstream in(std::string(PELKO_SWAPS_PEERS_DIR) + "/node_modules/@uniswap/" + package + "/artifacts/contracts/" + path);
  if (!in) throw std::runtime_error("missing artifact " + path + " (run npm ci in tests/peers/swaps)");
  std::stringstream s;
  s << in.rdbuf();
  return Json::parse(s.str())["bytecode"].get<std::string>();
}

evm::Address A(const std::string& a) { return evm::requireAddress(a); }

std::string hexCall(const std::string& signature, const evm::abi::Encoder& args) {
  return toPrefixedHex(evm::abi::call(signature, args));
}

U256 callUint(const AnvilNode& node, const std::string& to, const std::string& data) {
  Json r = node.rpc("eth_call", {{{"to", to}, {"data", data}}, "latest"});
  return evm::abi::decodeUint(fromHex(r.get<std::string>()));
}

std::string deploy(const AnvilNode& node, const std::string& bytecode, const evm::abi::Encoder& args = {}) {
  return node.sendFrom(kDevAccount1, "", bytecode + toHex(args.encode()))["contractAddress"].get<std::string>();
}

void moveCode(const AnvilNode& node, const std::string& from, const std::string& to) {
  node.setCode(to, node.rpc("eth_getCode", {from, "latest"}).get<std::string>());
}

U256 negative(unsigned v) { return std::numeric_limits<U256>::max() - U256(v - 1); }

U256 balanceOf(const AnvilNode& node, const std::string& token, const std::string& owner) {
  return callUint(node, token, toPrefixedHex(evm::abi::balanceOf(A(owner))));
}

U256 nonceOf(const AnvilNode& node, const std::string& a) {
  return evm::fromQuantity(node.rpc("eth_getTransactionCount", {a, "latest"}).get<std::string>());
}

struct UniswapWorld {
  EvmNetwork net{42161};

  UniswapWorld() {
    const AnvilNode& node = net.node;
    std::string token = readPeerJson("contracts.json")["TestToken"];
    U256 big = U256(1) << 100;
    for (const auto& t : {kArb, kUsdc}) {
      node.setCode(t, token);
      for (const auto& who : {kDevAccount1, kWallet})
        node.sendFrom(kDevAccount1, t, hexCall("mint(address,uint256)", evm::abi::Encoder().address(A(who)).uint(big)));
    }
    std::string factory = deploy(node, artifact("v3-core", "UniswapV3Factory.sol/UniswapV3Factory.json"));
    node.sendFrom(kDevAccount1, factory, hexCall("createPool(address,address,uint24)",
                                                 evm::abi::Encoder().address(A(kArb)).address(A(kUsdc)).uint(3000)));
    Json poolWord = node.rpc("eth_call", {{{"to", factory}, {"data", hexCall("getPool(address,address,uint24)",
                                           evm::abi::Encoder().address(A(kArb)).address(A(kUsdc)).uint(3000))}}, "latest"});
    std::string pool = "0x" + poolWord.get<std::string>().substr(26);
    node.sendFrom(kDevAccount1, pool, hexCall("initialize(uint160)", evm::abi::Encoder().uint(U256(1) << 96)));

    std::string manager = deploy(node, artifact("v3-periphery", "NonfungiblePositionManager.sol/NonfungiblePositionManager.json"),
                                 evm::abi::Encoder().address(A(factory)).address(A(kWeth)).address(A(kWeth)));
    for (const auto& t : {kArb, kUsdc})
      node.sendFrom(kDevAccount1, t, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(manager)).uint(big)));
    U256 liquidity = U256(1) << 80;
    node.sendFrom(kDevAccount1, manager,
                  hexCall("mint((address,address,uint24,int24,int24,uint256,uint256,uint256,uint256,address,uint256))",
                          evm::abi::Encoder().address(A(kArb)).address(A(kUsdc)).uint(3000).uint(negative(887220))
                              .uint(887220).uint(liquidity).uint(liquidity).uint(0).uint(0).address(A(kDevAccount1))
                              .uint(U256(1) << 40)));

    moveCode(node, deploy(node, artifact("v3-periphery", "SwapRouter.sol/SwapRouter.json"),
                          evm::abi::Encoder().address(A(factory)).address(A(kWeth))), kRouter);
    moveCode(node, deploy(node, artifact("v3-periphery", "lens/Quoter.sol/Quoter.json"),
                          evm::abi::Encoder().address(A(factory)).address(A(kWeth))), kQuoter);

    ChainSettings settings = evmSettings(net.proxy.url(), net.proxy.url(), net.proxy.url());
    settings.values["swaps.arbitrumExplorerTxUrl"] = "https://arbiscan.example/tx/";
    ChainFactory& f = ChainFactory::initialize("arbitrum");
    f.setSettings(settings);
    f.setRegistry(nullptr);
    f.setApiToken("");
    f.setProviderKey(testKeys().privateKeyPem);
  }

  U256 quoterAnswer(const U256& amount) {
    return callUint(net.node, kQuoter, toPrefixedHex(evm::abi::quoteExactInputSingle(A(kArb), A(kUsdc), 3000, amount, 0)));
  }
  U256 allowance() {
    return callUint(net.node, kArb, toPrefixedHex(evm::abi::allowance(A(kWallet), A(kRouter))));
  }
};

GetQuoteParams quote(double amount) {
  GetQuoteParams p;
  p.from = SupportedChains::arb;
  p.to = SupportedChains::usdc;
  p.amount = amount;
  p.address = kWallet;
  p.destination = kWallet;
  return p;
}

MakeSwapParams swap(double amount) {
  MakeSwapParams p;
  p.from = SupportedChains::arb;
  p.to = SupportedChains::usdc;
  p.amount = amount;
  p.address = kWallet;
  p.privateKey = kWalletKey;
  return p;
}

}  // namespace

TEST(UniswapOnNode, QuoteSendsNothingAndSwapsApproveOnlyWhenShort) {
  UniswapWorld w;
  SwapFactory uniswap(SwapperType::uniswap);
  U256 nonce = nonceOf(w.net.node, kWallet);

  SwapQuote q = uniswap.quote(quote(1e18));
  U256 expected = w.quoterAnswer(U256(1000000000000000000ull));
  EXPECT_GT(expected, 0);
  EXPECT_EQ(q.amountOut, std::stod(toDecimalString(BigInt(expected))));
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce);  // nothing sent
  EXPECT_EQ(w.allowance(), 0);

  U256 before = balanceOf(w.net.node, kUsdc, kWallet);
  SwapResponse r = uniswap.make(swap(1e18));
  ASSERT_TRUE(r.hash);
  EXPECT_EQ(r.explorerUrl, "https://arbiscan.example/tx/" + *r.hash);
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce + 2);  // approval, then the swap
  EXPECT_EQ(balanceOf(w.net.node, kUsdc, kWallet) - before, expected);
  EXPECT_EQ(w.allowance(), 0);  // exactly the amount was approved and spent

  // A pre-existing allowance is used as is.
  w.net.node.sendFrom(kWallet, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 70)));
  nonce = nonceOf(w.net.node, kWallet);
  uniswap.make(swap(1e15));
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce + 1);
}

TEST(UniswapOnNode, APoolMovedBeyondTheToleranceRevertsTheSwap) {
  UniswapWorld w;
  SwapFactory uniswap(SwapperType::uniswap);
  w.net.node.sendFrom(kWallet, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 90)));
  w.net.node.sendFrom(kDevAccount1, kArb, hexCall("approve(address,uint256)", evm::abi::Encoder().address(A(kRouter)).uint(U256(1) << 90)));
  // Someone else sells a large amount between our quote and our swap.
  bool moved = false;
  w.net.proxy.beforeForward([&](const Json& request) {
    if (request["method"] != "eth_sendRawTransaction" || moved) return;
    moved = true;
    evm::abi::ExactInputSingleParams p;
    p.tokenIn = A(kArb);
    p.tokenOut = A(kUsdc);
    p.recipient = A(kDevAccount1);
    p.deadline = U256(1) << 40;
    p.amountIn = U256(1) << 78;
    try {
      w.net.node.sendFrom(kDevAccount1, kRouter, toPrefixedHex(evm::abi::exactInputSingle(p)));  // mined before ours
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the other sale failed: " << e.what();
    }
  });
  U256 before = balanceOf(w.net.node, kUsdc, kWallet);
  U256 otherBefore = balanceOf(w.net.node, kUsdc, kDevAccount1);
  U256 nonce = nonceOf(w.net.node, kWallet);
  EXPECT_THROW(uniswap.make(swap(1e18)), ChainError);
  EXPECT_TRUE(moved);
  EXPECT_GT(balanceOf(w.net.node, kUsdc, kDevAccount1), otherBefore);  // the other sale went through
  EXPECT_EQ(nonceOf(w.net.node, kWallet), nonce + 1);                  // ours was mined, and reverted
  EXPECT_EQ(balanceOf(w.net.node, kUsdc, kWallet), before);
}
